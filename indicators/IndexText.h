#pragma once
#include <string>
#include <string_view>
#include <vector>

// The price indices of a bill item or a project, kept in its index text as a list separated
// by ";": element 0 the current index, element 1 the audit index.

// Blanks at both ends are ignored and an empty text has no elements. Blanks and line breaks
// outside double quotes also end an element, an element in double quotes loses them (a
// doubled quote stands for one), and a ";" at the very end adds an empty last element.
std::vector<std::string> splitIndexText(std::string_view text);

// The elements joined with ";"; an element holding a blank, a control character, ";" or a
// double quote is put in double quotes with its quotes doubled, and a lone empty element is
// written as "", so that the list reads back unchanged.
std::string joinIndexText(const std::vector<std::string>& elements);

// Element `element` of the list; an element that does not exist reads as the empty text.
std::string indexElement(const std::vector<std::string>& elements, int element);

// The list with element `element` set to `value`; missing elements before it become " ".
void setIndexElement(std::vector<std::string>& elements, int element, const std::string& value);
