#pragma once

// The one owner of the open document and everything the editor keeps beside
// it: the frame selection, the undo snapshot and the curve selection.
// Widgets mirror this state and change it through commands.

#include "model/fseq.h"
#include "model/transforms.h"

#include <bitset>
#include <string>

namespace vocalith {

// Indexed by curve number (CurveFromNumber): 0-7 voiced frequency of
// operators 1-8, 8-15 voiced level, 16-23 unvoiced frequency, 24-31 unvoiced
// level, 32 the fundamental pitch.
using CurveSelection = std::bitset<kCurveCount>;

struct TUndo {
    TFSeq Snapshot;
    std::string ActionName;
    bool Valid = false;
};

struct EditorState {
    TFSeq doc;
    int SelStart = 0;
    int SelEnd = 0;
    TUndo undo;
    CurveSelection curves;   // the selected (checked) curves

    void StoreUndo(const std::string& name)
    {
        undo.Valid = true;
        undo.Snapshot = doc;
        undo.ActionName = name;
    }

    // Puts the snapshot back; false when none is held.
    bool RestoreUndo()
    {
        if (!undo.Valid)
            return false;
        doc = undo.Snapshot;
        undo.Valid = false;
        undo.ActionName.clear();
        return true;
    }

    // Keeps the selection ends inside the FSeq after its length changed.
    void ClampSelection()
    {
        const int last = FSeqFrameCount(doc) - 1;
        if (SelStart > last)
            SelStart = last;
        if (SelEnd > last)
            SelEnd = last;
    }
};

}  // namespace vocalith
