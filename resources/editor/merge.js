// The merge of two versions of a draft that were both written since the state they last
// shared, block by block (a block is a top-level element of the clean HTML). What one side
// left as it was takes the other side's version; blocks inserted or deleted on one side are
// inserted or deleted; where both sides changed the same blocks, both texts are kept, this
// side's first. No word of either side is ever dropped. Pure: no bridge, no editor.
'use strict';

(function () {
  const C = window.tvnContent;
  // Beyond this many cells the middle of two versions is compared as one changed stretch.
  const MAX_CELLS = 1 << 22;

  // The blocks of an HTML text, each as its clean HTML; none for null.
  function blocks(html) {
    if (typeof html !== 'string') return [];
    return Array.from(C.clean(html).children).map((el) => el.outerHTML);
  }

  // For each entry of `a`, the index of its partner in `b` along a longest common
  // subsequence, or -1.
  function pairs(a, b) {
    const ab = new Array(a.length).fill(-1);
    let lo = 0;
    while (lo < a.length && lo < b.length && a[lo] === b[lo]) {
      ab[lo] = lo;
      lo += 1;
    }
    let hiA = a.length;
    let hiB = b.length;
    while (hiA > lo && hiB > lo && a[hiA - 1] === b[hiB - 1]) {
      hiA -= 1;
      hiB -= 1;
      ab[hiA] = hiB;
    }
    const rows = hiA - lo;
    const cols = hiB - lo;
    if (rows === 0 || cols === 0 || rows * cols > MAX_CELLS) return ab;
    const w = cols + 1;
    const len = new Uint32Array((rows + 1) * w);
    for (let i = rows - 1; i >= 0; i--) {
      for (let j = cols - 1; j >= 0; j--) {
        len[i * w + j] =
          a[lo + i] === b[lo + j] ? len[(i + 1) * w + j + 1] + 1 : Math.max(len[(i + 1) * w + j], len[i * w + j + 1]);
      }
    }
    for (let i = 0, j = 0; i < rows && j < cols; ) {
      if (a[lo + i] === b[lo + j]) {
        ab[lo + i] = lo + j;
        i += 1;
        j += 1;
      } else if (len[(i + 1) * w + j] >= len[i * w + j + 1]) {
        i += 1;
      } else {
        j += 1;
      }
    }
    return ab;
  }

  // The changes that turn `base` into `side`: each replaces the base blocks [s, e) by the
  // side's blocks [from, to). A stretch replaced by as many blocks is the edit of each of
  // them, so edits of neighbouring blocks on the two sides do not meet.
  function changes(base, side) {
    const map = pairs(base, side);
    const out = [];
    let s = 0;
    let from = 0;
    for (let i = 0; i <= base.length; i++) {
      const to = i < base.length ? map[i] : side.length;
      if (to < 0) continue;
      if (i - s === to - from) {
        for (let k = 0; k < i - s; k++) out.push({ s: s + k, e: s + k + 1, from: from + k, to: from + k + 1 });
      } else {
        out.push({ s, e: i, from, to });
      }
      s = i + 1;
      from = to + 1;
    }
    return out;
  }

  // Whether a change touches the base stretch [s, e): they share a block, one inserts
  // strictly inside the other, or both insert at the same place.
  function meets(s, e, c) {
    return (c.s < e && s < c.e) || (c.s === c.e && s === e && c.s === s);
  }

  // Two versions of the same stretch: blocks common to both once, and between them this
  // side's blocks, then the other side's. Gives whether each side had blocks of its own.
  function both(mine, theirs, out) {
    const map = pairs(
      mine.map((b) => b.html),
      theirs.map((b) => b.html)
    );
    let i0 = 0;
    let j0 = 0;
    for (let i = 0; i < mine.length; i++) {
      if (map[i] < 0) continue;
      out.push(...mine.slice(i0, i), ...theirs.slice(j0, map[i]), mine[i]);
      i0 = i + 1;
      j0 = map[i] + 1;
    }
    out.push(...mine.slice(i0), ...theirs.slice(j0));
    const matched = map.filter((j) => j >= 0).length;
    return matched < mine.length && matched < theirs.length;
  }

  // Merges `local` and `remote` (lists of block HTML) against `base`, the blocks both last
  // shared, or against nothing when that state is unknown (every difference then counts as
  // changed on both sides). Gives the merged blocks, each with `at`, its index in `local`
  // when it is a block of this side, else -1, and `both`, whether both sides changed the same
  // blocks and both versions were kept.
  function merge(base, local, remote) {
    const mine = local.map((html, at) => ({ html, at }));
    const theirs = remote.map((html) => ({ html, at: -1 }));
    const out = [];
    if (base === null) {
      const kept = both(mine, theirs, out);
      return { blocks: out, both: kept };
    }
    const all = changes(base, local)
      .map((c) => Object.assign(c, { local: true }))
      .concat(changes(base, remote).map((c) => Object.assign(c, { local: false })));
    all.sort((x, y) => x.s - y.s || x.e - y.e);
    let pos = 0;
    let li = 0;
    let ri = 0;
    let kept = false;
    for (let n = 0; n < all.length; ) {
      const group = [all[n++]];
      let s = group[0].s;
      let e = group[0].e;
      while (n < all.length && meets(s, e, all[n])) {
        e = Math.max(e, all[n].e);
        group.push(all[n++]);
      }
      // Blocks before the stretch are alike on both sides.
      out.push(...mine.slice(li, li + s - pos));
      li += s - pos;
      ri += s - pos;
      // Each side's version of the stretch: the base blocks, less and plus what it changed.
      const size = (side) =>
        group.filter((c) => c.local === side).reduce((k, c) => k + (c.to - c.from) - (c.e - c.s), e - s);
      const ours = mine.slice(li, li + size(true));
      const other = theirs.slice(ri, ri + size(false));
      li += ours.length;
      ri += other.length;
      pos = e;
      const changedHere = group.some((c) => c.local);
      const changedThere = group.some((c) => !c.local);
      if (!changedThere) out.push(...ours);
      else if (!changedHere) out.push(...other);
      else if (both(ours, other, out)) kept = true;
    }
    out.push(...mine.slice(li));
    return { blocks: out, both: kept };
  }

  window.tvnMerge = { blocks, merge };
})();
