#pragma once

#include "platform/TreeList.h"

// The columns of the four information trees: one order for all, addressed by position. The
// window creates the columns from this table and the tree managers find their cells by it.

enum class TInfoColumnRole {
    Seq,
    Name,
    Memo,
    ExtValue,
    GroupNo,
    Kind,
    Pick,
    Content,
    Unit,
    Code,
    Date,
    CalcButton,
    RecordId,
    Flag
};

struct TInfoColumnDef {
    TInfoColumnRole Role;
    platform::TColumnKind Kind;
    const char* Name;     // the column's component name after the tree's prefix
    const char* Caption;  // the filing tree calls its RecordId column "备案标识"
    bool CalcOnly;        // only the calculation tree has it
    bool Normal;          // shown in the normal layout
};

inline constexpr TInfoColumnDef InfoColumns[] = {
    {TInfoColumnRole::Seq, platform::TColumnKind::Plain, "Seq", "序号", false, true},
    {TInfoColumnRole::Name, platform::TColumnKind::Plain, "Name", "名称", false, true},
    {TInfoColumnRole::Memo, platform::TColumnKind::Memo, "Content", "引用内容", false, false},
    {TInfoColumnRole::ExtValue, platform::TColumnKind::Plain, "ExtValue", "扩展值", false, false},
    {TInfoColumnRole::GroupNo, platform::TColumnKind::Plain, "GroupNo", "组别", false, false},
    {TInfoColumnRole::Kind, platform::TColumnKind::Plain, "Kind", "编辑类型", false, false},
    {TInfoColumnRole::Pick, platform::TColumnKind::PickList, "Pick", "下拉列", false, false},
    {TInfoColumnRole::Content, platform::TColumnKind::Wrapper, "Wapper", "内容", false, true},
    {TInfoColumnRole::Unit, platform::TColumnKind::Plain, "Unit", "计量单位", false, false},
    {TInfoColumnRole::Code, platform::TColumnKind::Plain, "Code", "代号", false, false},
    {TInfoColumnRole::Date, platform::TColumnKind::Popup, "Time", "", false, false},
    {TInfoColumnRole::CalcButton, platform::TColumnKind::Button, "Btn", "", true, false},
    {TInfoColumnRole::RecordId, platform::TColumnKind::Plain, "RecID", "备案信息", false, false},
    {TInfoColumnRole::Flag, platform::TColumnKind::Popup, "Flag", "检测标记", false, false},
};

// Whether a tree has the column at all.
constexpr bool HasInfoColumn(const TInfoColumnDef& column, bool calcTree) {
    return calcTree || !column.CalcOnly;
}

// The position of a column in the calculation tree or in the others; -1 where it has none.
constexpr int InfoColumnIndex(TInfoColumnRole role, bool calcTree) {
    int index = 0;
    for (const TInfoColumnDef& c : InfoColumns) {
        if (!HasInfoColumn(c, calcTree)) continue;
        if (c.Role == role) return index;
        ++index;
    }
    return -1;
}

// The column at a position of the calculation tree or of the others; none past the last.
constexpr const TInfoColumnDef* InfoColumnAt(int index, bool calcTree) {
    for (const TInfoColumnDef& c : InfoColumns) {
        if (!HasInfoColumn(c, calcTree)) continue;
        if (index-- == 0) return &c;
    }
    return nullptr;
}

// Positions by name. The calculation tree's button column moves the filing identifier and the
// flag one place to the right.
namespace InfoColumn {
constexpr int Seq = InfoColumnIndex(TInfoColumnRole::Seq, false);
constexpr int Name = InfoColumnIndex(TInfoColumnRole::Name, false);
constexpr int Memo = InfoColumnIndex(TInfoColumnRole::Memo, false);
constexpr int ExtValue = InfoColumnIndex(TInfoColumnRole::ExtValue, false);
constexpr int GroupNo = InfoColumnIndex(TInfoColumnRole::GroupNo, false);
constexpr int Kind = InfoColumnIndex(TInfoColumnRole::Kind, false);
constexpr int Pick = InfoColumnIndex(TInfoColumnRole::Pick, false);
constexpr int Content = InfoColumnIndex(TInfoColumnRole::Content, false);
constexpr int Unit = InfoColumnIndex(TInfoColumnRole::Unit, false);
constexpr int Code = InfoColumnIndex(TInfoColumnRole::Code, false);
constexpr int Date = InfoColumnIndex(TInfoColumnRole::Date, false);
constexpr int RecordId = InfoColumnIndex(TInfoColumnRole::RecordId, false);
constexpr int Flag = InfoColumnIndex(TInfoColumnRole::Flag, false);
constexpr int CalcButton = InfoColumnIndex(TInfoColumnRole::CalcButton, true);
constexpr int CalcRecordId = InfoColumnIndex(TInfoColumnRole::RecordId, true);
constexpr int CalcFlag = InfoColumnIndex(TInfoColumnRole::Flag, true);
}  // namespace InfoColumn
