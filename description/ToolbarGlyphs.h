#pragma once

namespace platform {
class TImageList;
}

// The editor's toolbar pictures at the indices its items use: 2 save, 4 browse, 5 print,
// 14 bold, 15 italic, 16 underline, 22-24 left/centre/right, 87 edit, 88 template,
// 89 save as. Every other index up to 89 holds an empty picture.
void fillDescriptionGlyphs(platform::TImageList& images);
