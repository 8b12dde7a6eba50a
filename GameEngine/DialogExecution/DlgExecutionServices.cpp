#include "DialogExecution/DlgExecutionServices.h"

DlgExecutionServices& GetDlgExecutionServices() {
    static DlgExecutionServices sServices;
    return sServices;
}
