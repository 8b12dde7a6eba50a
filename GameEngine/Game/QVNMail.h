// The in-game mail service. This platform has no mail: sessions never open,
// mailboxes are empty and nothing is sent.
#pragma once

#include "Containers/DCArray.h"
#include "Containers/Map.h"
#include "Containers/Ptr.h"
#include "Foundation/UID.h"

class QVNContact : public RefCountObj_DebugPtr {};

class QVNAuthoredEmail : public RefCountObj_DebugPtr {
public:
    enum TargetT { ePublicEmail = 0, eConsoleEmail = 1, eConsoleApp = 2 };
};

class QVNMail : public UID::Generator {
public:
    enum BoxT { eInbox = 0, eOutbox = 1 };

    virtual ~QVNMail() = default;

    virtual void Init() {}
    virtual void Shutdown() {}
    virtual bool BeginSession() { return false; }
    virtual bool EndSession() { return false; }
    virtual bool SendAllMail() = 0;
    virtual int  CreateNewEmail(QVNAuthoredEmail::TargetT target) = 0;
    virtual bool CheckMail(BoxT box) = 0;
    virtual int  GetNumMailboxEmails(BoxT) { return 0; }
    // Empties ids; the number of ids given.
    virtual int  GetMailboxEmailIDs(BoxT, DCArray<int>& ids) {
        ids.Clear();
        return 0;
    }
    virtual Ptr<QVNAuthoredEmail> FindMailboxEmail(BoxT box, int id) = 0;
    virtual bool DeleteMailboxEmail(BoxT box, int id) = 0;
    virtual void RefreshContacts() = 0;

    void ClearAuthoredEmails() { mAuthoredEmails.clear(); }
    void ClearContacts() { mContacts.clear(); }

    // The platform's mail object.
    static QVNMail* GetMailObj();

protected:
    Map<int, Ptr<QVNContact>>       mContacts;
    Map<int, Ptr<QVNAuthoredEmail>> mAuthoredEmails;
    bool                            mbSessionOpen = false;
    bool                            mbCheckingMail = false;
};

class QVNMailWin32 : public QVNMail {
public:
    void Init() override {}
    void Shutdown() override {}
    bool SendAllMail() override { return false; }
    int  CreateNewEmail(QVNAuthoredEmail::TargetT) override { return UID::Generator::UninitUID(); }
    bool CheckMail(BoxT) override { return false; }
    Ptr<QVNAuthoredEmail> FindMailboxEmail(BoxT, int) override { return nullptr; }
    bool DeleteMailboxEmail(BoxT, int) override { return false; }
    void RefreshContacts() override {}

    static QVNMailWin32 msMailObj;
};
