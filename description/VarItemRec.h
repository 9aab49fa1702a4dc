#pragma once
#include <string>
#include <vector>

// One information item that a code marker "<#code#>" can stand for.
struct TVarItemRec {
    std::string VarName;   // shown in the code list
    std::string VarCode;   // goes inside the marker
    std::string VarValue;  // replaces the marker in browse mode
};

using TVarItemRecArry = std::vector<TVarItemRec>;
