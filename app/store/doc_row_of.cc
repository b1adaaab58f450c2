/*
 * Builds a draft's row by column position, so these indexes must change together with the selected
 * column list.
 */
#include "store/doc_row_of.h"

namespace tvn {

DocRow docRowOf(const Row& row) {
  DocRow d;
  d.uid = row.text(0);
  d.title = row.text(1);
  d.excerpt = row.text(2);
  d.words = row.integer(3);
  d.lang = row.optText(4);
  d.pinned = row.flag(5);
  d.createdAt = row.real(6);
  d.updatedAt = row.real(7);
  d.deletedAt = row.optReal(8);
  d.pinKey = row.integer(9);
  d.archived = row.flag(10);
  d.folder = row.optText(11);
  // Empty text and NULL both become none, leaving callers one case to test.
  if (d.folder && d.folder->empty()) d.folder.reset();
  d.folderKey = row.integer(12);
  return d;
}

}  // namespace tvn
