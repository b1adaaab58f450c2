// The page's content model, free of any bridge or editing concerns: the safe subset of HTML a
// draft may hold, the document state and content JSON that carry it, and the texts derived
// from it (title, plain text, counts, Markdown). Everything here takes odd input without
// throwing, because stored states may come from older pages or other devices.
'use strict';

(function () {
  const BLOCKS = new Set(['P', 'H1', 'H2', 'H3', 'UL', 'OL', 'LI', 'BLOCKQUOTE', 'PRE']);
  const INLINE = { STRONG: 'strong', B: 'strong', EM: 'em', I: 'em', CODE: 'code', A: 'a' };
  // Elements whose whole subtree is dropped, not unwrapped: their text is no part of the draft.
  const DROPPED = new Set(['SCRIPT', 'STYLE', 'TEMPLATE', 'IFRAME', 'OBJECT', 'EMBED', 'HEAD', 'TITLE', 'SVG', 'MATH']);
  const LINE_BLOCKS = new Set(['P', 'DIV', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'LI', 'PRE']);

  function safeHref(href) {
    const h = String(href || '').trim();
    return /^(https?:|mailto:)/i.test(h) ? h : null;
  }

  // Copies the allowed part of a node tree into `into`. Unknown elements give way to their
  // children, so pasted or foreign content keeps its text but none of its markup or scripts.
  function copyClean(src, into, doc) {
    for (const n of Array.from(src.childNodes || [])) {
      if (n.nodeType === 3) {
        into.appendChild(doc.createTextNode(n.data));
        continue;
      }
      if (n.nodeType !== 1) continue;
      const tag = n.tagName.toUpperCase();
      if (DROPPED.has(tag)) continue;
      let el = null;
      if (tag === 'BR') {
        into.appendChild(doc.createElement('br'));
        continue;
      } else if (tag === 'LI' && !/^(UL|OL)$/.test(into.tagName || '')) {
        el = doc.createElement('p');
      } else if (BLOCKS.has(tag)) {
        el = doc.createElement(tag.toLowerCase());
        if (tag === 'UL' && n.classList && n.classList.contains('todo')) el.className = 'todo';
        if (tag === 'LI' && n.getAttribute('data-done') === 'true') el.setAttribute('data-done', 'true');
      } else if (tag === 'DIV' || /^H[4-6]$/.test(tag)) {
        el = doc.createElement(tag === 'DIV' ? 'p' : 'h3');
      } else if (INLINE[tag]) {
        if (tag === 'A') {
          const href = safeHref(n.getAttribute('href'));
          if (!href) {
            copyClean(n, into, doc);
            continue;
          }
          el = doc.createElement('a');
          el.setAttribute('href', href);
        } else {
          el = doc.createElement(INLINE[tag]);
        }
      }
      if (el) {
        copyClean(n, el, doc);
        into.appendChild(el);
      } else {
        copyClean(n, into, doc);
      }
    }
    return into;
  }

  // Top-level inline content is wrapped into paragraphs, so every line of the editor is a block.
  function wrapLoose(root, doc) {
    let para = null;
    for (const n of Array.from(root.childNodes)) {
      if (n.nodeType === 1 && BLOCKS.has(n.tagName)) {
        para = null;
        continue;
      }
      if (!para) {
        para = doc.createElement('p');
        root.insertBefore(para, n);
      }
      para.appendChild(n);
    }
    return root;
  }

  // The safe form of one top-level node of the editor, as `clean` makes it inside the whole:
  // `root` holds its blocks; `looseStart` and `looseEnd` say whether its content begins or
  // ends outside any block, where the whole would wrap it together with its neighbour's.
  function cleanBlock(node, doc) {
    doc = doc || document;
    const out = doc.createElement('div');
    let looseStart = false;
    let looseEnd = false;
    try {
      copyClean({ childNodes: [node] }, out, doc);
      const loose = (n) => !!n && !(n.nodeType === 1 && BLOCKS.has(n.tagName));
      looseStart = loose(out.firstChild);
      looseEnd = loose(out.lastChild);
      wrapLoose(out, doc);
    } catch (e) {
      out.textContent = '';
    }
    return { root: out, looseStart, looseEnd };
  }

  // A clean <div> holding the safe form of `source`: an HTML text or a DOM node.
  function clean(source, doc) {
    doc = doc || document;
    const out = doc.createElement('div');
    try {
      let src = source;
      if (typeof source === 'string') {
        src = new DOMParser().parseFromString(source, 'text/html').body;
      }
      if (src) copyClean(src, out, doc);
      wrapLoose(out, doc);
    } catch (e) {
      out.textContent = '';
    }
    return out;
  }

  function escapeHtml(s) {
    return String(s).replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
  }

  function textToHtml(text) {
    return String(text)
      .split(/\r\n|[\n\r\u2028\u2029]/)
      .map((line) => '<p>' + (line ? escapeHtml(line) : '<br>') + '</p>')
      .join('');
  }

  // Content JSON of other editors is a tree of nodes with "content" lists and "text" leaves;
  // its text is kept, a paragraph per node that holds text directly.
  function treeToHtml(node) {
    const paras = [];
    const walk = (n, depth) => {
      if (!n || typeof n !== 'object' || depth > 200) return;
      const kids = Array.isArray(n.content) ? n.content : [];
      if (kids.some((k) => k && typeof k.text === 'string')) {
        paras.push(kids.map((k) => (k && typeof k.text === 'string' ? k.text : '')).join(''));
      } else if (typeof n.text === 'string') {
        paras.push(n.text);
      }
      for (const k of kids) if (k && typeof k.text !== 'string') walk(k, depth + 1);
    };
    walk(node, 0);
    return paras.map((p) => '<p>' + (p ? escapeHtml(p) : '<br>') + '</p>').join('');
  }

  // The content JSON of this page is {"type":"doc","html":"..."}; the document state is the
  // same JSON text as UTF-8 bytes. Gives the HTML, or null when the text is not such content.
  function contentHtml(jsonText) {
    if (typeof jsonText !== 'string' || jsonText === '') return null;
    let value;
    try {
      value = JSON.parse(jsonText);
    } catch (e) {
      return null;
    }
    if (value && typeof value === 'object') {
      if (value.type === 'doc' && typeof value.html === 'string') return value.html;
      if (Array.isArray(value.content) || typeof value.text === 'string') return treeToHtml(value);
    }
    if (typeof value === 'string') return textToHtml(value);
    return null;
  }

  function contentJson(html) {
    return JSON.stringify({ type: 'doc', html: String(html) });
  }

  function bytesToBase64(bytes) {
    let bin = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(bin);
  }

  function encodeState(html) {
    return bytesToBase64(new TextEncoder().encode(contentJson(html)));
  }

  // The HTML of a Base64 document state, or null when it is absent or not this page's state.
  function decodeState(b64) {
    if (typeof b64 !== 'string' || b64 === '') return null;
    try {
      const bin = atob(b64);
      const bytes = new Uint8Array(bin.length);
      for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
      return contentHtml(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
    } catch (e) {
      return null;
    }
  }

  // The text lines of a clean tree: one per paragraph, heading, list item and line break.
  function lines(root) {
    const out = [];
    let cur = null;
    const walk = (n, inPre) => {
      if (n.nodeType === 3) {
        const parts = inPre ? n.data.split('\n') : [n.data.replace(/\n/g, ' ')];
        parts.forEach((p, i) => {
          if (i > 0) {
            out.push(cur || '');
            cur = null;
          }
          cur = (cur || '') + p;
        });
        return;
      }
      if (n.nodeType !== 1) return;
      const tag = n.tagName;
      if (tag === 'BR') {
        out.push(cur || '');
        cur = null;
        return;
      }
      const block = LINE_BLOCKS.has(tag) || BLOCKS.has(tag);
      if (block && cur !== null) {
        out.push(cur);
        cur = null;
      }
      const before = out.length;
      for (const k of Array.from(n.childNodes)) walk(k, inPre || tag === 'PRE');
      if (block && cur !== null) {
        out.push(cur);
        cur = null;
      }
      if (LINE_BLOCKS.has(tag) && out.length === before) out.push('');
    };
    for (const k of Array.from(root.childNodes)) walk(k, false);
    if (cur !== null) out.push(cur);
    return out;
  }

  const CJK = /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}]/gu;
  const WORDISH = /[\p{L}\p{N}]/u;

  // Chinese and Japanese characters count one word each; other words are runs between spaces
  // that hold at least one letter or digit.
  function countWords(text) {
    const s = String(text || '');
    const cjk = (s.match(CJK) || []).length;
    const rest = s.replace(CJK, ' ').split(/\s+/).filter((w) => WORDISH.test(w)).length;
    return cjk + rest;
  }

  // What the language guess reads of a text; the marks of several texts add up.
  function scriptMarks(text) {
    const s = String(text || '');
    return {
      kana: /[\p{Script=Hiragana}\p{Script=Katakana}]/u.test(s),
      hangul: /\p{Script=Hangul}/u.test(s),
      han: (s.match(/\p{Script=Han}/gu) || []).length,
      letters: (s.match(/\p{L}/gu) || []).length,
    };
  }

  function langOf(m) {
    if (m.kana) return 'ja';
    if (m.hangul) return 'ko';
    if (m.han > 0 && m.han * 3 >= m.letters) return 'zh';
    return null;
  }

  function guessLang(text) {
    return langOf(scriptMarks(text));
  }

  // The first sentence of the body's joined lines, as the library shows it for untitled drafts.
  function firstSentence(plain) {
    const joined = String(plain || '')
      .split(/\r\n|[\n\r\u000b\u000c\u0085\u2028\u2029]/)
      .filter((l) => l !== '')
      .join(' ');
    const chars = Array.from(joined).slice(0, 180);
    const text = chars.join('').trim();
    const m = /^.*?(?:[。！？!?]|\.(?=\s|$))/su.exec(text);
    return m ? m[0] : text;
  }

  // Everything the storage channel and the application need about one clean tree.
  function analyse(root) {
    const all = lines(root);
    const title = (all[0] || '').trim();
    const plain = all.slice(1).join('\n').trim();
    const whole = title + '\n' + plain;
    const words = countWords(whole);
    return {
      title,
      plain,
      words,
      chars: Array.from(whole.replace(/\n/g, '')).length,
      minutes: words === 0 ? 0 : Math.max(1, Math.round(words / 250)),
      lang: guessLang(whole),
      hint: firstSentence(plain),
    };
  }

  // The counts of one clean block (`root` from `cleanBlock`), kept with the block so that a
  // long draft is counted by what changed: its lines, words, characters and script marks.
  function blockFacts(root) {
    const ls = lines(root);
    let words = 0;
    let chars = 0;
    for (const l of ls) {
      words += countWords(l);
      chars += Array.from(l).length;
    }
    const marks = scriptMarks(ls.join('\n'));
    return { lines: ls, words, chars, marks };
  }

  // Enough of the body's start for its first sentence: the first 180 characters of its
  // joined lines lie well inside this many characters of text.
  const HINT_TEXT = 400;

  // What `analyse` gives for the whole draft, from the facts of its blocks in order (a draft
  // made of exactly those blocks). The plain text, as long as the draft, is joined only when
  // `withPlain` asks for it; the rest reads the sums and the draft's first and last lines.
  function summarise(facts, withPlain) {
    let words = 0;
    let chars = 0;
    const marks = { kana: false, hangul: false, han: 0, letters: 0 };
    for (const f of facts) {
      words += f.words;
      chars += f.chars;
      marks.kana = marks.kana || f.marks.kana;
      marks.hangul = marks.hangul || f.marks.hangul;
      marks.han += f.marks.han;
      marks.letters += f.marks.letters;
    }
    // The lines after the first, forwards or backwards.
    const first = facts.findIndex((f) => f.lines.length > 0);
    const line0 = first < 0 ? '' : facts[first].lines[0];
    const forward = function* () {
      for (let b = Math.max(first, 0); b < facts.length; b++) {
        const ls = facts[b].lines;
        for (let i = b === first ? 1 : 0; i < ls.length; i++) yield ls[i];
      }
    };
    const backward = function* () {
      for (let b = facts.length - 1; b >= Math.max(first, 0); b--) {
        const ls = facts[b].lines;
        for (let i = ls.length - 1; i >= (b === first ? 1 : 0); i--) yield ls[i];
      }
    };
    const title = line0.trim();
    // The body's characters are its lines' less the white space its trimming takes off.
    let body = chars - Array.from(line0).length;
    let blank = true;
    for (const l of forward()) {
      const kept = l.replace(/^\s+/, '');
      body -= l.length - kept.length;
      if (kept !== '') {
        blank = false;
        break;
      }
    }
    if (blank) body = 0;
    else {
      for (const l of backward()) {
        const kept = l.replace(/\s+$/, '');
        body -= l.length - kept.length;
        if (kept !== '') break;
      }
    }
    // The start of the body, enough for the first sentence.
    const head = [];
    let seen = 0;
    let whole = true;
    for (const l of forward()) {
      if (seen >= HINT_TEXT) {
        whole = false;
        break;
      }
      head.push(l);
      seen += l.trim().length;
    }
    const start = head.join('\n');
    const info = {
      title,
      words,
      chars: Array.from(title).length + body,
      minutes: words === 0 ? 0 : Math.max(1, Math.round(words / 250)),
      lang: langOf(marks),
      hint: firstSentence(whole ? start.trim() : start.replace(/^\s+/, '')),
    };
    if (withPlain) info.plain = Array.from(forward()).join('\n').trim();
    return info;
  }

  // ---- Markdown ----

  function inlineMd(n) {
    if (n.nodeType === 3) return n.data;
    if (n.nodeType !== 1) return '';
    const inner = () => Array.from(n.childNodes).map(inlineMd).join('');
    switch (n.tagName) {
      case 'BR':
        return '\n';
      case 'STRONG':
      case 'B': {
        const s = inner();
        return s.trim() ? '**' + s + '**' : s;
      }
      case 'EM':
      case 'I': {
        const s = inner();
        return s.trim() ? '*' + s + '*' : s;
      }
      case 'CODE':
        return n.textContent ? '`' + n.textContent + '`' : '';
      case 'A':
        return '[' + inner() + '](' + (n.getAttribute('href') || '') + ')';
      case 'UL':
      case 'OL':
        return '';
      default:
        return inner();
    }
  }

  function listMd(list, depth) {
    const out = [];
    const todo = list.classList.contains('todo');
    let i = 0;
    for (const li of Array.from(list.children)) {
      if (li.tagName !== 'LI') continue;
      i += 1;
      const mark =
        list.tagName === 'OL' ? i + '. ' : todo ? (li.getAttribute('data-done') === 'true' ? '- [x] ' : '- [ ] ') : '- ';
      const text = Array.from(li.childNodes).map(inlineMd).join('').trim().replace(/\n/g, ' ');
      out.push('  '.repeat(depth) + mark + text);
      for (const sub of Array.from(li.children)) {
        if (sub.tagName === 'UL' || sub.tagName === 'OL') out.push(listMd(sub, depth + 1));
      }
    }
    return out.join('\n');
  }

  function blockMd(el) {
    switch (el.tagName) {
      case 'H1':
        return '# ' + inlineMd(el).trim();
      case 'H2':
        return '## ' + inlineMd(el).trim();
      case 'H3':
        return '### ' + inlineMd(el).trim();
      case 'UL':
      case 'OL':
        return listMd(el, 0);
      case 'PRE':
        return '```\n' + el.textContent.replace(/\n$/, '') + '\n```';
      case 'BLOCKQUOTE': {
        const kids = Array.from(el.children).some((k) => BLOCKS.has(k.tagName));
        const body = kids ? blocksMd(Array.from(el.childNodes)) : inlineMd(el).trim();
        return body
          .split('\n')
          .map((l) => (l ? '> ' + l : '>'))
          .join('\n');
      }
      default:
        return inlineMd(el).trim();
    }
  }

  function blocksMd(nodes) {
    return nodes
      .map((n) => (n.nodeType === 1 ? blockMd(n) : n.nodeType === 3 ? n.data.trim() : ''))
      .filter((s) => s !== '')
      .join('\n\n');
  }

  // Markdown of a clean tree; its first line, the title, becomes a level-one heading.
  function markdown(root) {
    const nodes = Array.from(root.childNodes);
    const first = nodes.find((n) => n.nodeType === 1);
    if (!first) return '';
    const rest = nodes.slice(nodes.indexOf(first) + 1);
    let head = '';
    let tail = '';
    if (/^(P|H1|H2|H3)$/.test(first.tagName)) {
      const text = inlineMd(first).trim();
      const cut = text.indexOf('\n');
      head = (cut < 0 ? text : text.slice(0, cut)).trim();
      tail = cut < 0 ? '' : text.slice(cut + 1).trim();
    } else {
      rest.unshift(first);
    }
    const parts = [];
    if (head) parts.push('# ' + head);
    if (tail) parts.push(tail);
    const body = blocksMd(rest);
    if (body) parts.push(body);
    return parts.join('\n\n') + (parts.length ? '\n' : '');
  }

  // A copy of a clean tree in which the title line is an <h1>, for HTML exports.
  function withTitleHeading(root, doc) {
    const copy = root.cloneNode(true);
    const first = copy.firstElementChild;
    if (first && first.tagName === 'P') {
      const h = (doc || document).createElement('h1');
      while (first.firstChild) h.appendChild(first.firstChild);
      copy.replaceChild(h, first);
    }
    return copy;
  }

  // ---- Leaving the application ----

  const EXPORT_BLOCKS = 'p,h1,h2,h3,li,blockquote,pre';
  const isSpace = (c) => c === undefined || /\s/.test(c);

  // A block holds nothing a reader would see: no text, only line breaks.
  function isEmptyBlock(el) {
    return el.textContent.trim() === '' && !el.querySelector('ul,ol,li,pre');
  }

  // A copy of a clean tree as it is exported: the line break the editing engine keeps at the
  // end of a line (before a nested list, or last) goes, as do empty lines at the end, and a
  // no-break space the engine put where a single space was typed (beside bold or italic
  // words) becomes that space again. Spaces typed in a row keep their no-break spaces.
  function forExport(root) {
    const copy = root.cloneNode(true);
    for (const el of Array.from(copy.querySelectorAll(EXPORT_BLOCKS))) {
      for (const br of Array.from(el.querySelectorAll(':scope > br'))) {
        let next = br.nextSibling;
        while (next && next.nodeType === 3 && next.data.trim() === '') next = next.nextSibling;
        const closesLine = !next || (next.nodeType === 1 && /^(UL|OL)$/.test(next.tagName));
        if (closesLine && !isEmptyBlock(el)) br.remove();
      }
    }
    let last = copy.lastChild;
    const blank = (n) => (n.nodeType === 1 ? isEmptyBlock(n) : n.nodeType !== 3 || n.data.trim() === '');
    while (last && last !== copy.firstElementChild && blank(last)) {
      const before = last.previousSibling;
      last.remove();
      last = before;
    }
    const groups = new Map();
    const walker = (copy.ownerDocument || document).createTreeWalker(copy, 4);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const block = n.parentNode.closest ? n.parentNode.closest(EXPORT_BLOCKS) : null;
      if (!block || block.tagName === 'PRE' || block.closest('pre')) continue;
      if (!groups.has(block)) groups.set(block, []);
      groups.get(block).push(n);
    }
    for (const nodes of groups.values()) {
      const text = nodes.map((n) => n.data).join('');
      if (!text.includes('\u00a0')) continue;
      let fixed = '';
      for (let i = 0; i < text.length; i++) {
        const c = text[i];
        fixed += c === '\u00a0' && !isSpace(text[i - 1]) && !isSpace(text[i + 1]) ? ' ' : c;
      }
      let at = 0;
      for (const n of nodes) {
        n.data = fixed.slice(at, at + n.data.length);
        at += n.data.length;
      }
    }
    return copy;
  }

  // The text of inline content, with line breaks kept and nested lists left out.
  function inlineText(node) {
    if (node.nodeType === 3) return node.data.replace(/\u00a0/g, ' ');
    if (node.nodeType !== 1) return '';
    if (node.tagName === 'BR') return '\n';
    if (node.tagName === 'UL' || node.tagName === 'OL') return '';
    return Array.from(node.childNodes).map(inlineText).join('');
  }

  function listText(list, depth) {
    const out = [];
    let i = 0;
    for (const li of Array.from(list.children)) {
      if (li.tagName !== 'LI') continue;
      i += 1;
      const mark = list.tagName === 'OL' ? i + '. ' : list.classList.contains('todo') ? (li.getAttribute('data-done') === 'true' ? '☑ ' : '☐ ') : '• ';
      const pad = '    '.repeat(depth);
      out.push(pad + mark + inlineText(li).trim().replace(/\n/g, '\n' + pad + '   '));
      for (const sub of Array.from(li.children)) if (/^(UL|OL)$/.test(sub.tagName)) out.push(listText(sub, depth + 1));
    }
    return out.join('\n');
  }

  // Plain text that keeps the draft's shape: a blank line between paragraphs, each list item
  // on a line of its own behind its bullet, number or box. Takes an exported tree.
  function shapedText(root) {
    const blocks = [];
    for (const el of Array.from(root.children)) {
      if (el.tagName === 'UL' || el.tagName === 'OL') blocks.push(listText(el, 0));
      else if (el.tagName === 'PRE') blocks.push(el.textContent.replace(/\n$/, ''));
      else if (el.tagName === 'BLOCKQUOTE' && Array.from(el.children).some((k) => BLOCKS.has(k.tagName)))
        blocks.push(shapedText(el));
      else blocks.push(inlineText(el).trim());
    }
    return blocks.join('\n\n').replace(/\n{3,}/g, '\n\n');
  }

  window.tvnContent = {
    clean,
    cleanBlock,
    escapeHtml,
    contentHtml,
    contentJson,
    encodeState,
    decodeState,
    bytesToBase64,
    lines,
    countWords,
    guessLang,
    firstSentence,
    analyse,
    blockFacts,
    summarise,
    markdown,
    withTitleHeading,
    forExport,
    shapedText,
  };
})();
