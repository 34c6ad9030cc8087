#pragma once
// The save layer in one include, for GameSLManager.
//
// Saving: fill a GameData from the scene (the money as the bag's copper total, the dates with
// DateText, the three item passes in slot order), then SaveFileStore::Save. Loading, once at the
// player's start and after the catalogue ids are assigned: describe the catalogue and the slot
// counts in a SaveLayout, call SaveFileStore::Load, append FeedLine() to the system feed when it is
// not empty, and apply the CheckedRecord only when the status is Loaded: every entry in it
// fits, so applying cannot fail half way.
#include "save/game_data.hpp"
#include "save/record_check.hpp"
#include "save/save_codec.hpp"
#include "save/save_dates.hpp"
#include "save/save_file_store.hpp"
