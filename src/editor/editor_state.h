#pragma once

// The one owner of the open document and everything the editor keeps beside
// it: the frame selection, the undo and redo steps and the curve selection.
// Widgets mirror this state and change it through commands.

#include "model/fseq.h"
#include "model/source_link.h"
#include "model/transforms.h"

#include <bitset>
#include <cstdint>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace vocalith {

// Indexed by curve number (CurveFromNumber): 0-7 voiced frequency of
// operators 1-8, 8-15 voiced level, 16-23 unvoiced frequency, 24-31 unvoiced
// level, 32 the fundamental pitch.
using CurveSelection = std::bitset<kCurveCount>;

struct TUndo {
    TFSeq Snapshot;
    std::string ActionName;
    bool Valid = false;
    // A step that replaced the whole document (New, Open) brings back the
    // document it replaced as that was: its file and, in SavedImage, what
    // was last loaded or saved of it, so its unsaved mark comes back too.
    bool Replaced = false;
    std::vector<std::uint8_t> SavedImage;
    // The sound and the voice the snapshot's document came with: they come back with it.
    SourceLink Source;
    std::optional<VoiceShape> Voice;
};

struct EditorState {
    // Undo steps kept; the oldest falls off beyond this.
    static constexpr std::size_t kUndoLevels = 100;

    TFSeq doc;
    int SelStart = 0;
    int SelEnd = 0;
    // The newest snapshot; the first Undo brings it back, exactly as a
    // single level of undo would. Older ones wait below it.
    TUndo undo;
    std::deque<TUndo> olderUndo;   // oldest first
    std::vector<TUndo> redo;       // the step a Redo brings back is last
    CurveSelection curves;         // the selected (checked) curves
    // The sound the document was made from or was linked to; empty for none.
    // Undo and Redo bring it back with the document it belongs to, so the
    // spectrogram, Play Source and a saved sidecar always match the curves.
    SourceLink source;
    // The voice an import chose to play the document with, kept beside the
    // dump like the source (and brought back by Undo like it); none: the
    // preview's settings.
    std::optional<VoiceShape> voice;

    // One snapshot of the whole document before a change. A new change
    // forgets what could be redone.
    void StoreUndo(const std::string& name)
    {
        if (undo.Valid) {
            olderUndo.push_back(std::move(undo));
            if (olderUndo.size() >= kUndoLevels)
                olderUndo.pop_front();
        }
        undo = TUndo{doc, name, true, false, {}, source, voice};
        redo.clear();
    }

    // Puts the newest snapshot back and keeps the document it replaces for
    // Redo; false when none is held. savedImage is the document's image as
    // last loaded or saved, which a replacing step swaps with its own.
    bool RestoreUndo(std::vector<std::uint8_t>* savedImage = nullptr)
    {
        if (!undo.Valid)
            return false;
        redo.push_back({doc, undo.ActionName, true, undo.Replaced, {}, source, voice});
        BringBack(undo, redo.back(), savedImage);
        doc = std::move(undo.Snapshot);
        source = std::move(undo.Source);
        voice = undo.Voice;
        undo = {};
        if (!olderUndo.empty()) {
            undo = std::move(olderUndo.back());
            olderUndo.pop_back();
        }
        return true;
    }

    // Brings back what the last Undo took away; false when nothing is held.
    bool Redo(std::vector<std::uint8_t>* savedImage = nullptr)
    {
        if (redo.empty())
            return false;
        TUndo step = std::move(redo.back());
        redo.pop_back();
        if (undo.Valid)
            olderUndo.push_back(std::move(undo));
        undo = {doc, step.ActionName, true, step.Replaced, {}, source, voice};
        BringBack(step, undo, savedImage);
        doc = std::move(step.Snapshot);
        source = std::move(step.Source);
        voice = step.Voice;
        return true;
    }

    // The step being brought back, and the one that keeps the document it
    // replaces. The file name is where the document is saved, not part of
    // what an edit changed: an edit step keeps the name the document has
    // now. Only a step that replaced the whole document brings back its
    // file and its saved image.
    void BringBack(TUndo& step, TUndo& keeper, std::vector<std::uint8_t>* savedImage) const
    {
        if (!step.Replaced) {
            step.Snapshot.FileName = doc.FileName;
            return;
        }
        if (savedImage) {
            keeper.SavedImage = std::move(*savedImage);
            *savedImage = std::move(step.SavedImage);
        }
    }

    std::string redoName() const { return redo.empty() ? std::string() : redo.back().ActionName; }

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
