/*
 * Sets up the indicator tree and its manager on a document in a temporary folder. Tests build a
 * tree of source nodes with Item and Project, which save each object and hang it under a parent
 * node, then give the root to Man and rebuild the rows. Edits go through the tree as a user's
 * would, by way of TypeCurrentIndex. RowOf finds the row belonging to a source object, and
 * StoredIndexText opens the document again to see what was really written.
 */
#pragma once
// The indicator tree as the window makes it (13 columns), a real document holding the bill items
// and projects the rows come from, and the manager bound to the tree.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/IoModule.h"
#include "host/IoTable.h"
#include "host/MemTree.h"
#include "host/ProjectObjects.h"
#include "indicators/TechNormMan.h"
#include "platform/Framework.h"
#include "platform/TreeList.h"
#include "tests/support/TempDir.h"

namespace indicatorstest {

inline void AddTechNormColumns(platform::TTreeList& tree) {
    struct Def {
        const char* Caption;
        int Width;
        bool Right;
        bool MultiLine;
    };
    // The place in this table is the column's number, so the order has to agree with the
    // TechNormColumn constants the tests use to address cells. With fewer entries than Count, the
    // remaining captions would be null.
    const Def defs[TechNormColumn::Count] = {
        {"序号", 61, false, false},
        {"编码", 69, false, false},
        {"项目名称", 261, false, true},
        {"特征描述", 155, false, true},
        {"单位", 69, false, false},
        {"工程量", 89, true, false},
        {"平方米造价", 89, true, false},
        {"单方造价", 88, true, false},
        {"合价", 92, true, false},
        {"技术经济指标", 90, true, false},
        {"当期指数", 71, true, false},
        {"审核指数", 100, true, false},
        {"标准项目指标现值", 100, true, false},
    };
    for (const Def& d : defs) {
        auto* c = tree.createColumn();
        c->setCaption(d.Caption);
        c->setWidth(d.Width);
        c->setAlignment(d.Right ? platform::TAlignment::Right : platform::TAlignment::Left);
        c->setMultiLine(d.MultiLine);
    }
}

class TechNormTest : public testing::Test {
protected:
    TechNormTest() {
        platform::TApplication::ensureQtApp();
        Document = TIoModule::OpenDocument(DocPath, true);
        AddTechNormColumns(*Tree);
        // The columns must be there first, because binding hides some of them.
        Man.BindTree(Tree.get());
    }

    TBQItem* Item(TIoMemNode* parent, int kind, const std::string& code, double quantity,
                  double total, const std::string& indexText = "") {
        auto* item =
            static_cast<TBQItem*>(Document->GetIoTable(TTableClass::BQItem)->NewObject(""));
        // The ID comes from the code, so a code may be used once for each kind of object in a
        // test; StoredIndexText finds the object by this ID.
        item->ID = "bq-" + code;
        item->Kind = kind;
        item->Code = code;
        item->Name = "项目" + code;
        item->Features = "特征" + code;
        item->Unit = "m³";
        item->Quantity = quantity;
        item->Total = total;
        item->IndexText = indexText;
        item->Save(0);
        // The function returns the object, not its node. To nest another item, take the new node
        // from the parent with GetItem and pass that.
        parent->AddChild(item);
        return item;
    }

    TProject* Project(TIoMemNode* parent, int kind, const std::string& code, double quantity,
                      double total, const std::string& indexText = "") {
        auto* p = static_cast<TProject*>(Document->GetIoTable(TTableClass::Project)->NewObject(""));
        p->ID = "pr-" + code;
        p->Kind = kind;
        p->Code = code;
        p->Name = "工程" + code;
        p->Unit = "m²";
        p->Quantity = quantity;
        p->Total = total;
        p->IndexText = indexText;
        p->Save(0);
        // Without a parent the project is just created and saved, so that a test can make it the
        // object of its own root node.
        if (parent) parent->AddChild(p);
        return p;
    }

    // The index text as the document holds it, read through a connection of its own.
    std::string StoredIndexText(TTableClass table, const std::string& id) const {
        // A second connection sees what was saved, not the objects the first one holds in memory,
        // so an edit left unsaved would show here.
        auto reader = TIoModule::OpenDocument(DocPath);
        TIoObject* o = reader->GetIoTable(table)->FindObject(id);
        // The cast of a null pointer gives null, so an unknown ID falls through to "(missing)" and
        // cannot be confused with an empty index text.
        if (auto* item = dynamic_cast<TBQItem*>(o)) return item->IndexText;
        if (auto* project = dynamic_cast<TProject*>(o)) return project->IndexText;
        return "(missing)";
    }

    // The row whose source is the object; none when there is none.
    platform::TTreeListNode* RowOf(const TIoObject* object) const {
        platform::TTreeListNode* found = nullptr;
        std::function<void(platform::TTreeListNode*)> walk = [&](platform::TTreeListNode* n) {
            if (n->data() == object) found = n;
            for (int i = 0; i < n->count(); ++i) walk(n->item(i));
        };
        for (int i = 0; i < Tree->count(); ++i) walk(Tree->item(i));
        return found;
    }

    // What the user does to change the current index of a row: click the cell, type, Enter.
    void TypeCurrentIndex(platform::TTreeListNode* row, const std::string& text) {
        Tree->clickCell(row, TechNormColumn::Exponent);
        // In a helper ASSERT leaves just the helper; the test goes on, with the failure recorded.
        ASSERT_TRUE(Tree->editing());
        Tree->setEditText(text);
        Tree->pressKey(13);
    }

    // The order of these members matters, since they are destroyed from the last to the first: the
    // manager goes while the tree it is bound to still exists, then the tree, the nodes and the
    // document, and the folder with the document's file at the end.
    testsupport::TTempDir Dir;
    const std::string DocPath = Dir.File("unit.db");
    std::unique_ptr<TIoModule> Document;
    TIoMemNode ItemRoot;
    std::unique_ptr<platform::TTreeList> Tree = std::make_unique<platform::TTreeList>(nullptr);
    TTechNormMan Man;
};

}  // namespace indicatorstest
