// Writes the template bulk dump that the editor's New starts from.
// Usage: make_empty_syx OUTPUT   (the committed copy is data/EMPTY.SYX)

#include "model/error.h"
#include "model/sysex.h"
#include "model/template.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_empty_syx OUTPUT\n");
        return 2;
    }
    try {
        vocalith::TFSeq fseq = vocalith::MakeTemplateFSeq();
        vocalith::FSeqSaveSysex(fseq, argv[1]);
    } catch (const vocalith::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
