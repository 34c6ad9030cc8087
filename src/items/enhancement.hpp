#pragma once
// How the enhancement level sets an equipment item's integer stats. Two rules meet here: an
// item built from its template at level n has each stat × 1.1^n (single precision, truncated);
// one successful enhancement in play adds a tenth of each stat (integer division). The two
// differ slightly (15 enhanced twice reads 17 in play and 18 after a reload), and the save keeps
// only the level, so a reload shows the first rule's value.
//
// Both saturate at the 32-bit range: a level read from a save file can be anything.
namespace q::items {

// The template stat `stat` of an item at enhancement level `level`.
int StatAtEnhancement(int stat, int level);
// The stat after one more successful enhancement in play.
int StatAfterEnhancementStep(int stat);
// The stat one level higher as the preview shows it: stat × 1.1 in single precision, unrounded.
float PreviewStat(int stat);

// The success rate one stone of level `stoneLevel` adds to an attempt on an item at level
// `itemLevel`: 1 / 3^(itemLevel − stoneLevel + 1) in single precision. A stone one level above
// the item gives 1, one of its level 1/3; stones further above give more than 1.
float EnhanceSuccessRate(int itemLevel, int stoneLevel);

}  // namespace q::items
