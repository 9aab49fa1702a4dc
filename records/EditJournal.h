#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "host/Variant.h"

class TIoObject;
class TIoTable;

// The undo history of a document: per user action, the images of every record the action
// touched, before and after, in the tables it watched. An action is one step however many
// records it changes; steps nest, the outermost one counts. Records are found again by
// their key (the first field: ID, or Key of extra values), so a deleted record comes back
// with its ID and an added one goes again.
class TEditJournal {
public:
    using TImage = std::vector<TFieldValue>;

    // One record of one step. An empty Before: the step added it; an empty After: the step
    // removed it.
    struct TEntry {
        TIoTable* Table = nullptr;
        std::string Key;
        TImage Before;
        TImage After;
    };

    // What an undo or redo changed: the record as it stands now, and its image before.
    struct TRestored {
        TIoObject* Record = nullptr;  // none for a record that went
        TImage Previous;              // empty for a record that came
    };

    // An action under way, from construction to destruction; journal may be none.
    class TStep {
    public:
        TStep(TEditJournal* journal, std::string label, std::vector<TIoTable*> tables = {});
        ~TStep();
        TStep(const TStep&) = delete;
        TStep& operator=(const TStep&) = delete;

    private:
        TEditJournal* Journal;
    };

    // Tables every step watches (the document's basic information).
    void Watch(TIoTable* table);
    // Forgets the steps and the watched tables: the document was loaded again.
    void Reset();
    void Clear();

    void Begin(const std::string& label, const std::vector<TIoTable*>& tables = {});
    // Closes the outermost step; a step that changed nothing leaves no trace, one that did
    // drops the steps that could be redone.
    void End();
    bool InStep() const { return Depth > 0; }
    // For a caller that changed a record before it opened the outermost step: the record as
    // it stood when the action began, a copy of it, or none when the action made it.
    void SetBefore(const TIoObject& record, const TIoObject* before);

    bool CanUndo() const { return Done > 0; }
    bool CanRedo() const { return Done < Steps.size(); }
    std::string UndoLabel() const;
    std::string RedoLabel() const;
    size_t StepCount() const { return Steps.size(); }

    // Brings the records of the last step back to their before-images (redo: their
    // after-images), in one transaction per document. False when there is nothing to do.
    bool Undo(std::vector<TRestored>& restored);
    bool Redo(std::vector<TRestored>& restored);

private:
    struct TTableImage {
        TIoTable* Table;
        std::vector<std::pair<TIoObject*, TImage>> Records;
    };
    struct TRecordedStep {
        std::string Label;
        std::vector<TEntry> Entries;
    };

    static TTableImage Capture(TIoTable* table);
    void Apply(const TRecordedStep& step, bool undo, std::vector<TRestored>& restored);

    std::vector<TIoTable*> Watched;
    std::vector<TRecordedStep> Steps;
    size_t Done = 0;  // steps that are in effect; those after can be redone
    int Depth = 0;
    std::string OpenLabel;
    std::vector<TTableImage> OpenImages;
};
