// The library the screenshots show: a dozen drafts with titles and texts a writer might
// have, two folders, one pinned and one archived draft, and 28 older journal pages.
// Written through the store before the application opens the same file.
#pragma once

#include <filesystem>
#include <string>

namespace tvn::shots {

// Fills the database file (created when missing) and returns the uid of the draft the
// editor should show.
std::string fillFixtureLibrary(const std::filesystem::path& file);

}  // namespace tvn::shots
