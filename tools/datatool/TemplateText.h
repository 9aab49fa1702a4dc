#pragma once
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/BaseInfo.h"

// The readable source form of item template files, kept in the repository and turned into
// ".Data" files at build time:
//
//   # a comment
//   [item]
//   ID = B01
//   Code = DQLB
//   GroupNo = 1
//   Name = 地区类别
//   Kind = 2
//   ExtValue = 一类地区\二类地区\三类地区\四类地区
//
// One "[item]" block per record, in file order, with lines "Field = value" for the fields
// ID, PARENTID, SEQ, Code, GroupNo, Name, Content, Kind, ExtValue, Blob, Unit, RECORDID and
// Flag (names in any letter case). A field left out keeps its default: empty texts, 0, and
// "-1" for PARENTID. A value is taken as written without the blanks around it (backslashes
// are plain characters); a value in double quotes may hold the escapes \\ \" \n \r \t and
// \xHH, and must be used for values with blanks at either end or control characters.

struct TemplateTextError : std::runtime_error {
    TemplateTextError(int line, const std::string& message)
        : std::runtime_error("line " + std::to_string(line) + ": " + message), Line(line) {}
    int Line;
};

// Raises TemplateTextError for anything that is not the form above.
std::vector<std::unique_ptr<TBaseInfo>> ParseTemplateText(const std::string& text);

// The records in the form above; ParseTemplateText gives them back field for field.
std::string FormatTemplateText(const std::vector<const TBaseInfo*>& records);
