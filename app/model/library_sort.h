// The orders of the drafts page: last change, creation, title and length. Never stored: a
// new drafts page starts with the last change again.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "store/rows.h"

namespace tvn {

enum class LibrarySort { updated, created, title, words };

// Every order, as the order menu offers them.
inline constexpr std::array<LibrarySort, 4> kLibrarySorts = {
    LibrarySort::updated, LibrarySort::created, LibrarySort::title, LibrarySort::words};

// The order's name in the interface language.
std::string label(LibrarySort sort);

// The drafts in the order: newest change, newest creation or most words first, or titles
// collated for the interface language (case and width ignored, numbers by value). Drafts
// with equal keys keep their relative order.
std::vector<DocRow> apply(LibrarySort sort, std::vector<DocRow> docs);
// The same order for drafts held by pointer: only the pointers move.
std::vector<const DocRow*> apply(LibrarySort sort, std::vector<const DocRow*> docs);

}  // namespace tvn
