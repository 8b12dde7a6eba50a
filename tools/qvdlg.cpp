// qvdlg IN.txt OUT.dlg: writes a classic dialog resource (".dlg") from the
// text description of tools/ClassicDlgText.h.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ClassicDlgText.h"
#include "FileSystem/FileMemory.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qvdlg IN.txt OUT.dlg\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qvdlg: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    ClassicDialog_RegisterTypes();
    DialogResource res;
    int bad = 0;
    if (!ClassicDlgFromText(text.str(), res, bad)) {
        std::fprintf(stderr, "qvdlg: %s:%d: bad statement\n", argv[1], bad);
        return 1;
    }
    // The stream's name gives the resource its object name: the output's file name.
    std::string name = argv[2];
    if (size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name = name.substr(slash + 1);
    FileMemory file;
    file.SetFilename(name.c_str());
    MetaStream s;
    if (!s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write) || !PerformMetaSerialize(&s, &res) ||
        !s.Close()) {
        std::fprintf(stderr, "qvdlg: cannot write the resource\n");
        return 1;
    }
    std::string bytes((size_t)file.FileSize(), '\0');
    file.Seek(0, eSeek_Begin);
    file.Read(bytes.data(), (int)bytes.size());
    std::ofstream(argv[2], std::ios::binary) << bytes;
    return 0;
}
