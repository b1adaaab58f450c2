// The stand-in editor page: a contenteditable area bridged to the application. It keeps no data
// of its own; every draft is read and written through the "store" channel, and everything the
// application asks of the page arrives as a call on window.tvnMac.
'use strict';

(function () {
  const C = window.tvnContent;
  const M = window.tvnMerge;
  const SAVE_DELAY = 400;
  const SAVE_MAX_WAIT = 3000;
  const STATS_DELAY = 120;
  const TYPING_GAP = 250;

  // ---- Channels ----

  function handlers() {
    return (window.webkit && window.webkit.messageHandlers) || {};
  }

  function post(type, fields) {
    try {
      const h = handlers().tvn;
      if (h) h.postMessage(Object.assign({ type }, fields || {}));
    } catch (e) {
      // Nothing to tell: the channel itself is what failed.
    }
  }

  function log(what, err) {
    const detail = err && err.message ? err.message : err !== undefined ? String(err) : '';
    post('log', { message: detail ? what + ': ' + detail : String(what) });
  }

  async function store(op, fields) {
    try {
      const h = handlers().store;
      if (!h) return null;
      const answer = await h.postMessage(Object.assign({ op }, fields || {}));
      return answer === undefined ? null : answer;
    } catch (e) {
      log('store ' + op + ' failed', e);
      return null;
    }
  }

  // The document is parsed by the time this script runs at the end of the body.
  post('html');

  // ---- Boot object and texts ----

  const inline = (window.__tvnInline && typeof window.__tvnInline === 'object' && window.__tvnInline) || {};
  const boot = (inline['tvn-boot'] && typeof inline['tvn-boot'] === 'object' && inline['tvn-boot']) || {};
  const texts = (inline['tvn-i18n'] && typeof inline['tvn-i18n'] === 'object' && inline['tvn-i18n']) || {};

  // The application's own lookup rule: the table's text, else our fallback, placeholders filled.
  function t(key, fallback, vars) {
    let s = typeof texts[key] === 'string' ? texts[key] : fallback !== undefined ? fallback : key;
    for (const [k, v] of Object.entries(vars || {})) s = s.split('{' + k + '}').join(String(v));
    return s;
  }

  // ---- State ----

  const editor = document.getElementById('editor');
  const panelBox = document.getElementById('panel');

  let signedIn = boot.mac_signed_in === true;
  let quota = null;
  let inFocus = false;
  let panelKind = null;
  let prefs = {};
  let readyPosted = false;
  let loadedPosted = false;

  // One object per opened draft, so a save that finishes after a switch updates the draft it
  // belongs to and never the next one.
  function newDoc(uid, ySeq) {
    return { uid, ySeq, edits: 0, saved: 0, readOnly: false, firstPending: 0, lastEdit: 0, lastCs: 0 };
  }
  let doc = newDoc('', 0);
  let saveTimer = 0;
  let storedAt = 0;  // when the application last answered a save
  let saving = Promise.resolve();
  let generation = 0;
  // This page's name among the writers of unsent updates, and its count of them.
  const CLIENT = 'page-' + Math.random().toString(36).slice(2, 10);
  let nextCs = 1;

  function intOf(v) {
    return typeof v === 'number' && isFinite(v) ? Math.trunc(v) : 0;
  }

  // Seconds since 1970 as the service writes dates ("2024-03-05T10:00:00Z"), or null.
  function isoOf(seconds) {
    if (typeof seconds !== 'number' || !isFinite(seconds) || seconds <= 0) return null;
    const date = new Date(Math.floor(seconds) * 1000);
    const text = isNaN(date.getTime()) ? '' : date.toISOString();
    return /^\d{4}-/.test(text) ? text.replace(/\.\d+Z$/, 'Z') : null;
  }

  // ---- Rendering a draft ----

  // The HTML of a record: its state, else its content JSON, else nothing. `foreign` is set when
  // the record holds a state this page cannot read, which it must then never overwrite.
  function recordHtml(d) {
    const state = d && typeof d.y_state === 'string' && d.y_state !== '' ? d.y_state : null;
    if (state) {
      const html = C.decodeState(state);
      if (html !== null) return { html, fromJson: false, foreign: false };
    }
    const json = d && typeof d.json === 'string' ? C.contentHtml(d.json) : null;
    return { html: json === null ? '' : json, fromJson: json !== null && !state, foreign: !!state };
  }

  function ensureBlock() {
    if (!editor.firstElementChild) {
      editor.textContent = '';
      const p = document.createElement('p');
      p.appendChild(document.createElement('br'));
      editor.appendChild(p);
    }
  }

  function render(d) {
    generation += 1;
    clearTimeout(saveTimer);
    const uid = d && typeof d.uid === 'string' ? d.uid : '';
    doc = newDoc(uid, intOf(d && d.y_seq));
    const { html, fromJson, foreign } = recordHtml(d);
    editor.replaceChildren(...Array.from(C.clean(html).childNodes));
    ensureBlock();
    doc.readOnly = foreign;
    editor.contentEditable = foreign ? 'false' : 'true';
    if (foreign) log('draft ' + uid + ' holds a document state this page cannot read; it stays read-only');
    // A draft made from content JSON (a duplicate) gets a state of its own at once.
    if (fromJson && html !== '') {
      doc.edits = 1;
      scheduleSave(0);
    }
    if (d && d.recovered === true) store('recovered.done', { uid });
    document.scrollingElement.scrollTop = 0;
    // Typing goes on at the end of the draft, inside its last block.
    caretToEnd();
    refresh();
    postStatsNow();
  }

  // ---- The draft's blocks, cleaned and counted once per change ----

  // Each top-level node of the editor keeps its clean HTML and its counts until something
  // inside it changes, so a key typed in a long draft costs the work of its own block. The
  // observer forgets the entries of the blocks it saw change; it also notes the blocks the
  // engine made by copying another (a split keeps the attributes of the block it split),
  // which must not carry that block's marks.
  const blockCache = new WeakMap();
  const copiedBlocks = new Set();
  let placeholders = [];
  let currentMarked = null;

  function topBlockOf(n) {
    while (n && n.parentNode !== editor) n = n.parentNode;
    return n;
  }

  function noteChanges(records) {
    for (const r of records) {
      if (r.target === editor) {
        for (const n of r.addedNodes) {
          blockCache.delete(n);
          if (n.nodeType === 1 && n.classList.length) copiedBlocks.add(n);
        }
        continue;
      }
      const top = topBlockOf(r.target);
      if (top) blockCache.delete(top);
    }
  }

  const watcher = new MutationObserver(noteChanges);
  watcher.observe(editor, {
    childList: true,
    subtree: true,
    characterData: true,
    attributes: true,
    attributeFilter: ['class', 'data-done', 'href'],
  });

  function blockEntry(n) {
    let e = blockCache.get(n);
    if (!e) {
      const { root, looseStart, looseEnd } = C.cleanBlock(n);
      e = {
        html: root.innerHTML,
        one: root.childNodes.length === 1 && !!root.firstElementChild,
        facts: C.blockFacts(root),
        looseStart,
        looseEnd,
      };
      blockCache.set(n, e);
    }
    return e;
  }

  const pause = () => new Promise((resolve) => setTimeout(resolve, 0));
  // The longest stretch of block work done at once before the page takes its next event.
  const SLICE_MS = 8;

  // Brings every block's entry up to date in short slices, between which keys and other
  // events are taken; the blocks changed meanwhile are done by the next pass.
  let filling = null;
  function fillBlocks() {
    if (!filling) {
      filling = (async () => {
        for (;;) {
          noteChanges(watcher.takeRecords());
          const nodes = Array.from(editor.childNodes);
          let began = performance.now();
          let missing = false;
          for (const n of nodes) {
            if (n.parentNode !== editor || blockCache.has(n)) continue;
            missing = true;
            if (performance.now() - began > SLICE_MS) {
              await pause();
              began = performance.now();
              noteChanges(watcher.takeRecords());
              if (n.parentNode !== editor || blockCache.has(n)) continue;
            }
            blockEntry(n);
          }
          if (!missing) return;
        }
      })().finally(() => {
        filling = null;
      });
    }
    return filling;
  }

  // The clean HTML and the analysis of the draft now, the same as cleaning and analysing the
  // whole editor, from the blocks' entries (the few not up to date are done here). `withPlain`
  // adds the plain text. Loose content at the top level that the whole's cleaning would join
  // across two nodes is cleaned as a whole.
  function liveDraft(withPlain) {
    noteChanges(watcher.takeRecords());
    const html = [];
    const facts = [];
    let looseBefore = false;
    for (const n of editor.childNodes) {
      const e = blockEntry(n);
      if (looseBefore && e.looseStart) {
        const root = C.clean(editor);
        return { html: root.innerHTML, info: C.analyse(root) };
      }
      if (e.html !== '') looseBefore = e.looseEnd;
      html.push(e.html);
      facts.push(e.facts);
    }
    return { html: html.join(''), info: C.summarise(facts, withPlain) };
  }

  function snapshot() {
    return liveDraft(true);
  }

  // The Base64 document state of `html`, encoded in slices (a multiple of three bytes each,
  // so the pieces join into the one text).
  async function encodeInSlices(html) {
    const bytes = new TextEncoder().encode(C.contentJson(html));
    const step = 3 * 0x10000;
    let out = '';
    let began = performance.now();
    for (let i = 0; i < bytes.length; i += step) {
      if (performance.now() - began > SLICE_MS) {
        await pause();
        began = performance.now();
      }
      out += C.bytesToBase64(bytes.subarray(i, i + step));
    }
    return out;
  }

  // ---- Saving ----

  async function saveOnce() {
    const d = doc;
    clearTimeout(saveTimer);
    d.firstPending = 0;
    if (!d.uid || d.readOnly || d.edits === d.saved) return { uid: d.uid, saved: false, y_seq: d.ySeq };
    // The blocks are brought up to date a slice at a time; the draft is then read in one turn,
    // so the save holds every edit counted up to that moment.
    await fillBlocks();
    if (d !== doc || d.readOnly) return { uid: d.uid, saved: false, y_seq: d.ySeq };
    const upTo = d.edits;
    const { html, info } = snapshot();
    const body = {
      uid: d.uid,
      state: await encodeInSlices(html),
      title: info.title,
      plain: info.plain,
      y_seq: d.ySeq,
      snap_seq: d.ySeq,
      words: info.words,
    };
    if (info.lang) body.lang = info.lang;
    const ok = await store('save', body);
    storedAt = Date.now();
    if (ok === true) {
      d.saved = Math.max(d.saved, upTo);
      if (signedIn) await keepUnsent(d, body.state);
      return { uid: d.uid, saved: true, y_seq: d.ySeq };
    }
    // An empty draft that was never stored is refused on purpose: nothing is lost.
    if (info.title === '' && info.plain === '') d.saved = Math.max(d.saved, upTo);
    else log('save of ' + d.uid + ' was refused');
    return { uid: d.uid, saved: false, y_seq: d.ySeq };
  }

  // While signed in, a save is also an update the service has not taken yet. Each update is
  // the whole state, so only the newest one of this page is kept.
  async function keepUnsent(d, state) {
    const cs = nextCs++;
    if ((await store('pending.add', { uid: d.uid, client: CLIENT, cs, data: state })) !== true) return;
    if (d.lastCs) await store('pending.clear', { uid: d.uid, client: CLIENT, cs: d.lastCs });
    d.lastCs = cs;
    // Until the service has it, the draft waits: the window says so, as its footer does.
    reportSync(d.uid, 'pending');
  }

  // Saves run one after another, so each sees the sequence number of the one before.
  function saveNow() {
    const next = saving.then(saveOnce, saveOnce);
    saving = next.catch(() => undefined);
    return next;
  }

  // The pause before a save is counted from the last edit, or from the answer to the last
  // save when that came later: while the application stores a long draft, the keys typed
  // meanwhile wait on its side, and that wait is no pause of the writer's.
  function scheduleSave(delay) {
    clearTimeout(saveTimer);
    const now = Date.now();
    const d = doc;
    if (!d.firstPending) d.firstPending = now;
    d.lastEdit = now;
    const due = () => {
      const at = Date.now();
      const quiet = at - Math.max(d.lastEdit, storedAt);
      if (d === doc && d.firstPending && quiet < delay && at - d.firstPending < SAVE_MAX_WAIT) {
        saveTimer = setTimeout(due, delay - quiet);
        return;
      }
      saveNow();
    };
    saveTimer = setTimeout(due, now - d.firstPending >= SAVE_MAX_WAIT ? 0 : delay);
  }

  // ---- Live counts, typing and placeholders ----

  let statsTimer = 0;
  let lastTyping = 0;

  function selectionWords() {
    const sel = window.getSelection();
    if (!sel || sel.isCollapsed || !editor.contains(sel.anchorNode)) return 0;
    return C.countWords(sel.toString());
  }

  function postStats() {
    clearTimeout(statsTimer);
    statsTimer = setTimeout(postStatsNow, STATS_DELAY);
  }

  // The counts name the draft they are of: the application shows a draft's title and counts
  // only once its text is on screen, and drops the late counts of the draft it left. The
  // blocks are brought up to date in slices first; the counts are then of the draft the
  // editor holds at that moment.
  async function postStatsNow() {
    clearTimeout(statsTimer);
    await fillBlocks();
    const info = liveDraft(false).info;
    post('stats', {
      uid: doc.uid,
      title: info.title,
      hint: info.hint,
      words: info.words,
      sel: selectionWords(),
      chars: info.chars,
      minutes: info.minutes,
    });
  }

  function unmark(b, name) {
    b.classList.remove(name);
    if (name === 'ph') b.removeAttribute('data-ph');
    if (b.classList.length === 0) b.removeAttribute('class');
  }

  // The placeholders, on the first two blocks only: the title's on an empty first block, the
  // body's on an empty second one that is the last. Only blocks whose mark changes are touched.
  function refresh() {
    noteChanges(watcher.takeRecords());
    const first = editor.firstElementChild;
    const second = first ? first.nextElementSibling : null;
    const empty = (el) => el && el.textContent === '' && !el.querySelector('li');
    const want = [];
    if (empty(first)) want.push([first, t('editor.placeholder.title', 'Title')]);
    if (second && !second.nextElementSibling && !empty(first) && empty(second))
      want.push([second, t('editor.placeholder.body', 'Start writing…')]);
    const wanted = new Set(want.map(([b]) => b));
    for (const b of copiedBlocks) {
      if (!wanted.has(b) && b.classList.contains('ph')) unmark(b, 'ph');
      if (b !== currentMarked && b.classList.contains('current')) unmark(b, 'current');
    }
    copiedBlocks.clear();
    for (const b of placeholders) if (!wanted.has(b)) unmark(b, 'ph');
    for (const [b, text] of want) {
      if (!b.classList.contains('ph')) b.classList.add('ph');
      if (b.getAttribute('data-ph') !== text) b.setAttribute('data-ph', text);
    }
    placeholders = Array.from(wanted);
  }

  function typewriterOn() {
    return prefs.typewriter === true || (inFocus && prefs.typewriter_mode === 'focus');
  }

  // The root's class gives the column the room below the text that typewriter scrolling needs.
  function applyTypewriter() {
    document.documentElement.classList.toggle('typewriter', typewriterOn());
  }

  function typewriter() {
    if (!typewriterOn()) return;
    const sel = window.getSelection();
    if (!sel || !sel.rangeCount) return;
    const rect = sel.getRangeAt(0).getBoundingClientRect();
    if (!rect || (rect.top === 0 && rect.bottom === 0)) return;
    window.scrollBy({ top: rect.top - window.innerHeight / 2 });
  }

  // The mark moves from the block it was on to the caret's block.
  function markCurrentBlock() {
    const sel = window.getSelection();
    let n = null;
    if (sel && sel.anchorNode && editor.contains(sel.anchorNode)) {
      n = topBlockOf(sel.anchorNode.nodeType === 1 ? sel.anchorNode : sel.anchorNode.parentNode);
      if (n && n.nodeType !== 1) n = null;
    }
    if (currentMarked && currentMarked !== n) currentMarked.classList.remove('current');
    if (n) n.classList.add('current');
    currentMarked = n;
  }

  editor.addEventListener('input', (e) => {
    if (doc.readOnly) return;
    ensureBlock();
    doc.edits += 1;
    scheduleSave(SAVE_DELAY);
    const now = Date.now();
    if (e.isTrusted && now - lastTyping >= TYPING_GAP) {
      lastTyping = now;
      post('typing');
    }
    refresh();
    postStats();
    typewriter();
  });

  document.addEventListener('selectionchange', () => {
    if (prefs.focus_paragraph === true) markCurrentBlock();
    postStats();
  });

  // ---- Formatting ----

  function exec(cmd, value) {
    try {
      document.execCommand(cmd, false, value);
    } catch (e) {
      log('format ' + cmd + ' failed', e);
    }
  }

  function currentBlock() {
    const sel = window.getSelection();
    if (!sel || !sel.anchorNode || !editor.contains(sel.anchorNode)) return null;
    let n = sel.anchorNode.nodeType === 1 ? sel.anchorNode : sel.anchorNode.parentNode;
    while (n && n !== editor && !/^(P|H1|H2|H3|BLOCKQUOTE|PRE|LI)$/.test(n.tagName)) n = n.parentNode;
    return n === editor ? null : n;
  }

  function listOf(block) {
    const list = block && block.tagName === 'LI' ? block.parentNode : null;
    return list && /^(UL|OL)$/.test(list.tagName) ? list : null;
  }

  function setBlock(tag) {
    const block = currentBlock();
    const list = listOf(block);
    if (list) exec(list.tagName === 'OL' ? 'insertOrderedList' : 'insertUnorderedList');
    const now = currentBlock();
    exec('formatBlock', now && now.tagName === tag.toUpperCase() ? 'p' : tag);
  }

  function setList(kind) {
    // Lists go into plain paragraphs; a heading, quote or code block becomes one first.
    const block = currentBlock();
    if (block && /^(H1|H2|H3|BLOCKQUOTE|PRE)$/.test(block.tagName)) exec('formatBlock', 'p');
    const list = listOf(currentBlock());
    const want = kind === 'numbered' ? 'OL' : 'UL';
    const isTodo = !!(list && list.classList.contains('todo'));
    if (list && list.tagName === want && isTodo === (kind === 'todo')) {
      exec(want === 'OL' ? 'insertOrderedList' : 'insertUnorderedList');
      return;
    }
    if (list && list.tagName !== want) exec(list.tagName === 'OL' ? 'insertOrderedList' : 'insertUnorderedList');
    if (!listOf(currentBlock())) exec(want === 'OL' ? 'insertOrderedList' : 'insertUnorderedList');
    const made = listOf(currentBlock());
    if (made) made.classList.toggle('todo', kind === 'todo');
  }

  // The engine may leave a new list inside the paragraph it came from; lists stand alone.
  function liftLists() {
    const stuck = Array.from(editor.querySelectorAll('p > ul, p > ol, h1 > ul, h1 > ol, h2 > ul, h2 > ol, h3 > ul, h3 > ol'));
    if (!stuck.length) return;
    // The caret stays on the node it was on: an offset in characters cannot tell an empty
    // new item from the end of the line above it.
    const sel = window.getSelection();
    const node = sel && sel.rangeCount ? sel.anchorNode : null;
    const offset = sel && sel.rangeCount ? sel.anchorOffset : 0;
    const at = caretOffset();
    for (const list of stuck) {
      const holder = list.parentNode;
      holder.parentNode.insertBefore(list, holder.nextSibling);
      if (holder.textContent.trim() === '' && !holder.querySelector('ul, ol')) holder.remove();
    }
    if (node && editor.contains(node)) {
      const r = document.createRange();
      r.setStart(node, Math.min(offset, node.nodeType === 3 ? node.data.length : node.childNodes.length));
      r.collapse(true);
      sel.removeAllRanges();
      sel.addRange(r);
    } else {
      placeCaret(at);
    }
  }

  function format(kind) {
    if (doc.readOnly) return;
    editor.focus();
    switch (kind) {
      case 'text':
        setBlock('p');
        break;
      case 'h1':
      case 'h2':
      case 'h3':
        setBlock(kind);
        break;
      case 'quote':
        setBlock('blockquote');
        break;
      case 'code':
        setBlock('pre');
        break;
      case 'bullet':
      case 'numbered':
      case 'todo':
        setList(kind);
        liftLists();
        break;
      default:
        return;
    }
    editor.dispatchEvent(new Event('input'));
  }

  function toggleInlineCode() {
    const sel = window.getSelection();
    if (!sel || !sel.rangeCount || !editor.contains(sel.anchorNode)) return;
    let n = sel.anchorNode.nodeType === 1 ? sel.anchorNode : sel.anchorNode.parentNode;
    while (n && n !== editor && n.tagName !== 'CODE') n = n.parentNode;
    if (n && n !== editor) {
      n.replaceWith(...Array.from(n.childNodes));
    } else if (!sel.isCollapsed) {
      const text = sel.toString();
      exec('insertHTML', '<code>' + C.escapeHtml(text) + '</code>');
      return;
    }
    editor.dispatchEvent(new Event('input'));
  }

  function addLink() {
    const sel = window.getSelection();
    if (!sel || sel.isCollapsed || !editor.contains(sel.anchorNode)) return;
    const range = sel.getRangeAt(0).cloneRange();
    const url = window.prompt(t('editor.link.prompt', 'Link address'), 'https://');
    if (!url || !/^(https?:|mailto:)/i.test(url.trim())) return;
    sel.removeAllRanges();
    sel.addRange(range);
    exec('createLink', url.trim());
  }

  function insertClean(html, text) {
    if (html) {
      exec('insertHTML', C.clean(html).innerHTML);
    } else if (text) {
      exec('insertText', text);
    }
  }

  editor.addEventListener('paste', (e) => {
    e.preventDefault();
    if (doc.readOnly || !e.clipboardData) return;
    insertClean(e.clipboardData.getData('text/html'), e.clipboardData.getData('text/plain'));
  });

  // Drops are inserted through the same cleaning as pastes, so no image or remote resource
  // ever reaches the draft.
  editor.addEventListener('drop', (e) => {
    e.preventDefault();
    if (doc.readOnly || !e.dataTransfer) return;
    const range = document.caretRangeFromPoint ? document.caretRangeFromPoint(e.clientX, e.clientY) : null;
    if (range) {
      const sel = window.getSelection();
      sel.removeAllRanges();
      sel.addRange(range);
    }
    insertClean(e.dataTransfer.getData('text/html'), e.dataTransfer.getData('text/plain'));
  });

  editor.addEventListener('click', (e) => {
    const li = e.target && e.target.closest ? e.target.closest('ul.todo > li') : null;
    if (li && !doc.readOnly && e.offsetX < 0) {
      li.setAttribute('data-done', li.getAttribute('data-done') === 'true' ? 'false' : 'true');
      editor.dispatchEvent(new Event('input'));
      return;
    }
    const a = e.target && e.target.closest ? e.target.closest('a[href]') : null;
    if (a && (e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      window.location.href = a.getAttribute('href');
    }
  });

  document.addEventListener('keydown', (e) => {
    const mod = e.ctrlKey || e.metaKey;
    if (e.key === 'Escape') {
      if (panelKind) closePanel();
      else if (inFocus) post('exitFocus');
      return;
    }
    if (!mod || e.altKey) return;
    const key = e.key.toLowerCase();
    const actions = {
      b: () => exec('bold'),
      i: () => exec('italic'),
      k: addLink,
      '`': toggleInlineCode,
      s: () => saveNow(),
    };
    if (actions[key] && (!doc.readOnly || key === 's')) {
      e.preventDefault();
      actions[key]();
    }
  });

  window.addEventListener('pagehide', () => saveNow());
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') saveNow();
  });

  // ---- Caret place ----

  function caretOffset() {
    const sel = window.getSelection();
    if (!sel || !sel.rangeCount || !editor.contains(sel.anchorNode)) return 0;
    const r = document.createRange();
    r.selectNodeContents(editor);
    r.setEnd(sel.anchorNode, sel.anchorOffset);
    return r.toString().length;
  }

  function placeCaret(offset) {
    const walker = document.createTreeWalker(editor, NodeFilter.SHOW_TEXT);
    let left = Math.max(0, intOf(offset));
    let node = walker.nextNode();
    let last = null;
    while (node) {
      if (left <= node.data.length) break;
      left -= node.data.length;
      last = node;
      node = walker.nextNode();
    }
    const r = document.createRange();
    if (node) r.setStart(node, left);
    else if (last) r.setStart(last, last.data.length);
    else r.setStart(editor.firstElementChild || editor, 0);
    r.collapse(true);
    const sel = window.getSelection();
    sel.removeAllRanges();
    sel.addRange(r);
  }

  function caretToEnd() {
    let n = editor.lastElementChild || editor;
    while (n.lastElementChild && /^(UL|OL|LI|BLOCKQUOTE)$/.test(n.tagName)) n = n.lastElementChild;
    const r = document.createRange();
    r.selectNodeContents(n);
    r.collapse(false);
    const sel = window.getSelection();
    sel.removeAllRanges();
    sel.addRange(r);
  }

  // ---- Panels ----

  function closePanel() {
    panelBox.hidden = true;
    panelBox.replaceChildren();
    panelKind = null;
    post('panel');
  }

  function openPanel(name) {
    if (panelKind === name) {
      closePanel();
      return;
    }
    panelKind = name;
    const head = document.createElement('h2');
    head.textContent = t('editor.panel.' + name, name);
    const body = document.createElement('div');
    if (name === 'outline') {
      const heads = Array.from(editor.querySelectorAll('h1, h2, h3'));
      for (const h of heads) {
        const item = document.createElement('button');
        item.className = 'outline-' + h.tagName.toLowerCase();
        item.textContent = h.textContent || '…';
        item.addEventListener('click', () => h.scrollIntoView({ block: 'start' }));
        body.appendChild(item);
      }
      if (!heads.length) body.textContent = t('editor.panel.empty', 'Nothing here yet.');
    } else {
      body.textContent = t('editor.panel.unavailable', 'Not available in this editor.');
    }
    panelBox.replaceChildren(head, body);
    panelBox.hidden = false;
    post('panel', { kind: name });
  }

  // ---- Preferences and focus mode ----

  const CHOICES = {
    theme: ['white', 'warm', 'ink', 'system'],
    font: ['serif', 'sans', 'mono'],
    size: ['s', 'm', 'l'],
    width: ['s', 'm', 'l'],
    para: ['space', 'indent'],
  };

  function applyPrefs(p) {
    if (!p || typeof p !== 'object') return;
    prefs = Object.assign({}, prefs, p);
    for (const [key, allowed] of Object.entries(CHOICES)) {
      if (allowed.includes(prefs[key])) document.documentElement.dataset[key] = prefs[key];
    }
    applyTheme();
    applyTypewriter();
    document.documentElement.classList.toggle('focus-paragraph', prefs.focus_paragraph === true);
    if (prefs.focus_paragraph === true) markCurrentBlock();
  }

  // "system" follows the desktop's dark preference, live.
  const darkQuery = window.matchMedia ? window.matchMedia('(prefers-color-scheme: dark)') : null;
  function applyTheme() {
    const theme = document.documentElement.dataset.theme || 'white';
    const dark = theme === 'ink' || (theme === 'system' && !!darkQuery && darkQuery.matches);
    document.documentElement.classList.toggle('dark', dark);
  }
  if (darkQuery && darkQuery.addEventListener) darkQuery.addEventListener('change', applyTheme);

  function applyFocus(on) {
    inFocus = on === true;
    document.documentElement.classList.toggle('in-focus', inFocus);
    applyTypewriter();
  }

  // ---- Document exchange with the service ----

  async function api(method, path, body) {
    try {
      const init = { method, headers: { Accept: 'application/json' } };
      if (body !== undefined) {
        init.headers['Content-Type'] = 'application/json';
        init.body = JSON.stringify(body);
      }
      const res = await fetch(path, init);
      let json = null;
      try {
        json = await res.json();
      } catch (e) {
        json = null;
      }
      return { status: res.status, json };
    } catch (e) {
      return { status: 0, json: null };
    }
  }

  function reportSync(uid, state) {
    if (uid === doc.uid) post('sync', { uid, state, here: [] });
  }

  // The service keeps a draft as numbered updates; an update of this page is its whole
  // document state, so the newest update is the draft. A draft's y_seq is the service's
  // number that its stored state includes; edits not sent yet wait as pending updates.
  function docPath(uid) {
    return '/api/v1/docs/' + encodeURIComponent(uid);
  }

  // Stores `state` as the draft's state at the service's number `seq`.
  async function storeState(uid, state, seq) {
    const html = C.decodeState(state);
    if (html === null) return false;
    const info = C.analyse(C.clean(html));
    const body = { uid, state, title: info.title, plain: info.plain, y_seq: seq, snap_seq: seq, words: info.words };
    if (info.lang) body.lang = info.lang;
    if ((await store('save', body)) !== true) return false;
    if (uid === doc.uid) doc.ySeq = Math.max(doc.ySeq, seq);
    return true;
  }

  // The same, and `shared`, the state the service holds at `seq`, as the draft's base: what
  // both sides last had in common, against which the next changes of both are merged.
  async function keepState(uid, state, seq, shared) {
    if (!(await storeState(uid, state, seq))) return false;
    await store('base.set', { uid, client: CLIENT, data: shared, seq, except: '' });
    return true;
  }

  // The HTML of the newest base of the draft at the number `seq` or before, whichever page of
  // this machine kept it (a number names one state of the service); null when none is kept.
  async function sharedBase(uid, seq) {
    const listed = await store('base.list', { uid });
    let best = null;
    let html = null;
    for (const b of Array.isArray(listed) ? listed : []) {
      if (!b || intOf(b.seq) > seq || (best && intOf(best.seq) >= intOf(b.seq))) continue;
      const read = C.decodeState(b.data);
      if (read === null) continue;
      best = b;
      html = read;
    }
    return html;
  }

  // The newest unsent update of each writer of the draft.
  async function unsentUpTo(uid) {
    const upTo = {};
    const listed = await store('pending.list', { uid });
    for (const p of Array.isArray(listed) ? listed : []) {
      if (p && typeof p.client === 'string') upTo[p.client] = Math.max(upTo[p.client] || 0, intOf(p.cs));
    }
    return upTo;
  }

  async function acknowledge(uid, upTo) {
    for (const [client, cs] of Object.entries(upTo)) await store('pending.ack', { uid, client, upTo: cs });
  }

  // The open editor's top-level elements with their clean HTML, when each is one block of
  // the draft; null when the cleaning would not keep them one to one (loose text it wraps).
  function liveBlocks() {
    const nodes = [];
    const html = [];
    noteChanges(watcher.takeRecords());
    for (const n of Array.from(editor.childNodes)) {
      if (n.nodeType === 3) return null;
      if (n.nodeType !== 1) continue;
      const e = blockEntry(n);
      if (!e.one) return null;
      nodes.push(n);
      html.push(e.html);
    }
    return { nodes, html };
  }

  // Shows merged blocks in the open editor. The blocks of this side stay the very nodes they
  // were, so the caret and the selection stay where the user left them, and the other side's
  // are put in between. Without `nodes`, the whole text is replaced and the caret put back
  // at its place in the text.
  function showMerged(blocks, nodes) {
    if (!nodes) {
      const at = caretOffset();
      editor.replaceChildren(...Array.from(C.clean(blocks.map((b) => b.html).join('')).childNodes));
      ensureBlock();
      placeCaret(at);
    } else {
      const sel = window.getSelection();
      const inside = sel && sel.rangeCount && editor.contains(sel.anchorNode);
      const caretIn = inside ? nodes.findIndex((n) => n.contains(sel.anchorNode)) : -1;
      const kept = new Set(blocks.filter((b) => b.at >= 0).map((b) => b.at));
      nodes.forEach((n, i) => {
        if (!kept.has(i)) n.remove();
      });
      let prev = null;
      for (const b of blocks) {
        const node = b.at >= 0 ? nodes[b.at] : C.clean(b.html).firstElementChild;
        if (b.at < 0) editor.insertBefore(node, prev ? prev.nextSibling : editor.firstChild);
        prev = node;
      }
      ensureBlock();
      // The caret's own block went away: the caret goes to the end of the block before it.
      if (caretIn >= 0 && !kept.has(caretIn)) {
        let before = caretIn - 1;
        while (before >= 0 && !kept.has(before)) before -= 1;
        const r = document.createRange();
        if (before >= 0) r.selectNodeContents(nodes[before]);
        else r.setStart(editor.firstElementChild, 0);
        r.collapse(before < 0);
        sel.removeAllRanges();
        sel.addRange(r);
      }
    }
    refresh();
    if (prefs.focus_paragraph === true) markCurrentBlock();
    postStats();
  }

  // The service holds a newer state (`state`, at `remote`) than the one this draft last
  // shared with it. This side's text, which may have been written since, is merged with it
  // block by block against that shared state (merge.js): with nothing written here, that is
  // the service's state itself, which the draft takes ("taken"). Otherwise the merged text is
  // stored at the service's number, with the service's state as the base, for the exchange to
  // send on top ("merged"). Null when it could not be stored: the next run tries again.
  async function catchUp(uid, rec, state, remote, unsent) {
    const shared = unsent ? await sharedBase(uid, intOf(rec.y_seq)) : C.decodeState(rec.y_state);
    const theirs = M.blocks(C.decodeState(state));
    // The open draft is read, merged and shown in one turn, so no key typed meanwhile is lost.
    const live = uid === doc.uid && !doc.readOnly;
    const seen = live ? liveBlocks() : null;
    let mine;
    if (seen) mine = seen.html;
    else mine = M.blocks(live ? snapshot().html : C.decodeState(rec.y_state));
    const m = M.merge(shared === null ? null : M.blocks(shared), mine, theirs);
    const html = m.blocks.map((b) => b.html).join('');
    if (live) showMerged(m.blocks, seen && seen.nodes);
    if (html === theirs.join('')) {
      if (!(await keepState(uid, state, remote, state))) return null;
      // A draft shown read-only is shown again: the service's state may be one this page reads.
      if (uid === doc.uid && doc.readOnly) render((await store('get', { uid })) || rec);
      return 'taken';
    }
    if (live) {
      doc.ySeq = Math.max(doc.ySeq, remote);
      doc.edits += 1;
      const done = await saveNow();
      if (!done || done.uid !== uid || !done.saved) return null;
    } else if (!(await storeState(uid, C.encodeState(html), remote))) {
      return null;
    }
    await store('base.set', { uid, client: CLIENT, data: state, seq: remote, except: '' });
    if (m.both) post('merged', { uid, both: true });
    else if (live) post('merged', { uid });
    return 'merged';
  }

  // What a failed request means for the run: false stops it, true goes on with the next draft.
  function failed(uid, res) {
    if (res.status === 401) {
      reportSync(uid, 'signed-out');
      return false;
    }
    if (res.status === 0) {
      reportSync(uid, 'offline');
      return false;
    }
    log('sync of ' + uid + ' answered ' + res.status);
    reportSync(uid, 'pending');
    return true;
  }

  const readableState = (rec) => typeof rec.y_state === 'string' && C.decodeState(rec.y_state) !== null;

  // One draft: bring in the service's newer state (merged with whatever was written here
  // meanwhile), then send what the service does not have yet on top of it. Gives false when
  // the run should stop.
  async function syncOne(uid) {
    if (uid === doc.uid) await saveNow();
    let rec = await store('get', { uid });
    if (!rec || typeof rec !== 'object') return true;
    let upTo = await unsentUpTo(uid);
    let seq = intOf(rec.y_seq);
    let onServer = rec.on_server === true;
    let merged = false;
    if (onServer) {
      const got = await api('GET', docPath(uid) + '/updates?after=' + seq);
      const code = got.json && got.json.error && got.json.error.code;
      if (got.status === 404 && code === 'gone') {
        if (uid === doc.uid) post('gone', { uid, edits: Object.keys(upTo).length > 0 });
        return true;
      }
      if (got.status === 404) {
        onServer = false;
      } else if (got.status !== 200 || !got.json) {
        return failed(uid, got);
      } else {
        const remote = intOf(got.json.y_seq);
        const updates = Array.isArray(got.json.updates) ? got.json.updates : [];
        const last = updates.length ? updates[updates.length - 1] : null;
        const state = last && typeof last.update === 'string' ? last.update : null;
        const unsent = Object.keys(upTo).length > 0;
        if (remote > seq) {
          // Neither side's text is ever written over a state this page cannot read.
          if (state === null || C.decodeState(state) === null) {
            log('draft ' + uid + ': the service holds a state this page cannot read');
            reportSync(uid, 'pending');
            return true;
          }
          if (unsent && !readableState(rec)) {
            log('draft ' + uid + ' holds a state this page cannot read; the service\'s newer one waits');
            return true;
          }
          const outcome = await catchUp(uid, rec, state, remote, unsent);
          if (outcome !== 'merged') {
            if (outcome === 'taken') await acknowledge(uid, upTo);
            reportSync(uid, outcome === 'taken' ? 'synced' : 'pending');
            return true;
          }
          rec = (await store('get', { uid })) || rec;
          upTo = await unsentUpTo(uid);
          merged = true;
        }
        seq = Math.max(seq, remote);
      }
    }
    if (!readableState(rec)) return true;
    if (onServer && !merged && Object.keys(upTo).length === 0 && intOf(rec.snap_seq) >= seq) {
      await keepState(uid, rec.y_state, seq, rec.y_state);
      reportSync(uid, 'synced');
      return true;
    }
    const info = C.analyse(C.clean(C.decodeState(rec.y_state)));
    const update = { update: rec.y_state, snapshot: rec.y_state, title: info.title, words: info.words };
    // The draft's own times travel with it: another machine shows when it was written and
    // last edited, not when it reached the service.
    for (const key of ['created_at', 'updated_at']) {
      const at = isoOf(rec[key]);
      if (at !== null) update[key] = at;
    }
    if (onServer) update.base_seq = seq;
    const sent = await api('POST', docPath(uid) + '/updates', update);
    if (sent.status === 409) {
      // Someone else sent meanwhile: the next run takes their number first.
      reportSync(uid, 'pending');
      return true;
    }
    if (sent.status < 200 || sent.status >= 300 || !sent.json) return failed(uid, sent);
    const now = intOf(sent.json.y_seq);
    // The open draft may have been typed in meanwhile: its live text is the newest state,
    // while the base is what the service was sent.
    const kept = uid === doc.uid && !doc.readOnly ? C.encodeState(snapshot().html) : rec.y_state;
    await keepState(uid, kept, now, rec.y_state);
    await acknowledge(uid, upTo);
    await store('onServer', { uid });
    post('synced', { uid });
    reportSync(uid, 'synced');
    return true;
  }

  // ---- Exports ----

  function standalone(title, fragment) {
    return (
      '<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>' +
      C.escapeHtml(title) +
      '</title></head>\n<body>\n' +
      fragment +
      '\n</body></html>\n'
    );
  }

  function plainText(info) {
    return info.plain ? info.title + '\n\n' + info.plain : info.title;
  }

  function exportAs(f) {
    const root = C.clean(editor);
    const info = C.analyse(root);
    // Files and formatted copies leave without the engine's editing leftovers.
    const out = C.forExport(root);
    const fragment = C.withTitleHeading(out).innerHTML;
    switch (f) {
      case 'md':
        return { text: C.markdown(root) };
      case 'txt':
        return { text: plainText(info) };
      case 'html':
        return { text: standalone(info.title, fragment), html: fragment };
      case 'docx':
        return { base64: C.bytesToBase64(window.tvnDocx(out, info.title)) };
      case 'rich':
      case 'wechat':
        return { html: fragment, text: C.shapedText(out) };
      default:
        return { text: plainText(info), html: fragment };
    }
  }

  // ---- Templates ----

  // The definition as the application sends it: texts and lists of texts, anything else
  // read as empty.
  const textOf = (v) => (typeof v === 'string' ? v : '');
  const textsOf = (v) => (Array.isArray(v) ? v.filter((o) => typeof o === 'string') : []);

  function starterFields(def) {
    const out = [];
    for (const f of Array.isArray(def.fields) ? def.fields : []) {
      if (!f || typeof f !== 'object' || !textOf(f.key)) continue;
      out.push({
        key: textOf(f.key),
        type: textOf(f.type),
        required: f.required === true,
        label: textOf(f.label) || textOf(f.key),
        placeholder: textOf(f.placeholder),
        options: textsOf(f.options),
      });
    }
    return out;
  }

  // This page has no writing engine: the options of the generation are offered and written
  // into the draft as chosen.
  const STARTER_OPTS = {
    tone: ['neutral', 'friendly', 'formal'],
    length: ['short', 'medium', 'long'],
    lang: ['en', 'es', 'ja', 'zh'],
  };
  const LANGUAGE_NAMES = { en: 'English', es: 'Español', ja: '日本語', zh: '简体中文' };
  const optLabel = (name) => t('editor.starter.' + name, name);
  const optChoice = (name, v) =>
    name === 'lang' ? LANGUAGE_NAMES[v] : t('editor.starter.' + name + '.' + v, v);

  // The draft of a template: its title, its description, then one heading per field over
  // the value given (or the field's hint while none is), and the chosen options.
  function fillDraft(def, fields, values, opts) {
    const esc = C.escapeHtml;
    const parts = ['<p>' + esc(textOf(def.title)) + '</p>'];
    if (textOf(def.about)) parts.push('<p><em>' + esc(def.about) + '</em></p>');
    for (const f of fields) {
      parts.push('<h2>' + esc(f.label) + '</h2>');
      const value = (values[f.key] || '').trim();
      const hint = f.options.length ? f.options.join(' / ') : f.placeholder;
      const lines = value ? value.split('\n').filter((l) => l.trim()) : [];
      if (lines.length) for (const l of lines) parts.push('<p>' + esc(l) + '</p>');
      else parts.push('<p>' + (hint ? esc(hint) : '<br>') + '</p>');
    }
    const chosen = Object.keys(opts).map((n) => optLabel(n) + ': ' + optChoice(n, opts[n]));
    if (chosen.length) parts.push('<p><em>' + esc(chosen.join(' · ')) + '</em></p>');
    editor.replaceChildren(...Array.from(C.clean(parts.join('')).childNodes));
    ensureBlock();
    editor.dispatchEvent(new Event('input'));
    postStatsNow();
  }

  function control(tag, className) {
    const el = document.createElement(tag);
    if (className) el.className = className;
    return el;
  }

  // The template's form in the side panel: one input of the field's kind per field, the
  // generation options the template allows, and a button that is on once every required
  // field has a value.
  function starterForm(def, fields) {
    const form = control('form', 'starter-form');
    const inputs = {};
    for (const f of fields) {
      const row = control('label', 'starter-field');
      const name = control('span');
      name.textContent = f.label + (f.required ? ' *' : '');
      let input;
      if (f.type === 'select') {
        input = control('select');
        for (const o of f.options) {
          const option = control('option');
          option.value = o;
          option.textContent = o;
          input.appendChild(option);
        }
      } else {
        input = control(f.type === 'textarea' ? 'textarea' : 'input');
        if (input.tagName === 'INPUT') input.type = 'text';
        input.placeholder = f.placeholder;
      }
      input.name = f.key;
      input.required = f.required;
      inputs[f.key] = input;
      row.append(name, input);
      form.appendChild(row);
    }
    const optSelects = {};
    const allowed = def.opts && typeof def.opts === 'object' ? def.opts : {};
    for (const [name, choices] of Object.entries(STARTER_OPTS)) {
      if (allowed[name] !== true) continue;
      const row = control('label', 'starter-field');
      const caption = control('span');
      caption.textContent = optLabel(name);
      const select = control('select');
      for (const v of choices) {
        const option = control('option');
        option.value = v;
        option.textContent = optChoice(name, v);
        select.appendChild(option);
      }
      if (name === 'lang' && choices.includes(document.documentElement.lang))
        select.value = document.documentElement.lang;
      optSelects[name] = select;
      row.append(caption, select);
      form.appendChild(row);
    }
    const write = control('button', 'starter-write');
    write.type = 'submit';
    write.textContent = t('editor.starter.write', 'Write the draft');
    form.appendChild(write);

    const filled = () => fields.every((f) => !f.required || inputs[f.key].value.trim() !== '');
    const refresh = () => {
      write.disabled = !filled();
    };
    form.addEventListener('input', refresh);
    form.addEventListener('change', refresh);
    refresh();
    const uid = doc.uid;
    form.addEventListener('submit', (e) => {
      e.preventDefault();
      if (!filled() || doc.uid !== uid || doc.readOnly) return;
      const values = {};
      for (const f of fields) values[f.key] = inputs[f.key].value;
      const opts = {};
      for (const [name, select] of Object.entries(optSelects)) opts[name] = select.value;
      fillDraft(def, fields, values, opts);
      closePanel();
      editor.focus();
      caretToEnd();
    });
    return form;
  }

  // A new draft from a template: the draft gets the template's outline at once, and the
  // side panel asks for the fields that fill it.
  function starter(def) {
    if (!def || typeof def !== 'object' || doc.readOnly) return;
    const fields = starterFields(def);
    fillDraft(def, fields, {}, {});
    const head = document.createElement('h2');
    head.textContent = textOf(def.title) || t('editor.new', 'New draft');
    panelKind = 'starter';
    panelBox.replaceChildren(head, starterForm(def, fields));
    panelBox.hidden = false;
    post('panel', { kind: 'starter' });
    // Typing goes into the first field that takes text: a drop-down would swallow the keys.
    const first = panelBox.querySelector('input, textarea') || panelBox.querySelector('select');
    if (first) first.focus();
    else {
      editor.focus();
      caretToEnd();
    }
  }

  // ---- The page object ----

  // Every function answers; a failure inside is logged and gives the documented empty answer,
  // so a call from the application never rejects.
  function guard(name, fn, fallback) {
    return async function (...args) {
      try {
        const value = await fn(...args);
        return value === undefined ? fallback : value;
      } catch (e) {
        log(name + ' failed', e);
        return fallback;
      }
    };
  }

  // Calls whose answer the application drops resolve with null.
  const act = (name, fn) => guard(name, fn, null);
  const noop = () => null;

  function selectTitle() {
    const first = editor.firstElementChild;
    if (!first) return;
    editor.focus();
    const r = document.createRange();
    r.selectNodeContents(first);
    const sel = window.getSelection();
    sel.removeAllRanges();
    sel.addRange(r);
  }

  function focusText() {
    editor.focus();
    const sel = window.getSelection();
    if (!sel || !sel.rangeCount || !editor.contains(sel.anchorNode)) caretToEnd();
  }

  async function load(d) {
    if (!d || typeof d !== 'object' || typeof d.uid !== 'string' || d.uid === '') {
      log('load without a draft uid ignored');
      return;
    }
    const mine = ++generation;
    await saveNow();
    if (mine !== generation) return;
    if (panelKind === 'starter') closePanel();
    pencil.close();
    render(d);
    if (signedIn) await reportUnsent(d.uid);
  }

  // A draft whose updates wait for the service is not synced, whatever was said before.
  async function reportUnsent(uid) {
    const listed = await store('pending.list', { uid });
    if (Array.isArray(listed) && listed.length > 0) reportSync(uid, 'pending');
  }

  async function syncDocs(u) {
    if (!signedIn || !Array.isArray(u)) return;
    for (const uid of u) {
      if (typeof uid === 'string' && uid && !(await syncOne(uid))) break;
    }
  }

  async function duplicate() {
    await saveNow();
    const root = C.clean(editor);
    const info = C.analyse(root);
    const out = { json: C.contentJson(root.innerHTML), title: info.title, plain: info.plain, words: info.words };
    if (info.lang) out.lang = info.lang;
    return out;
  }

  function markdownFor(d) {
    const live = d && typeof d === 'object' && d.uid === doc.uid;
    const root = live ? C.clean(editor) : C.clean(recordHtml(d).html);
    return { text: C.markdown(root), title: C.analyse(root).title };
  }

  function aloud() {
    const speech = window.speechSynthesis;
    if (!speech || typeof SpeechSynthesisUtterance !== 'function') {
      post('reading', { on: false, failed: 'unsupported' });
      return;
    }
    if (speech.speaking) {
      speech.cancel();
      post('reading', { on: false });
      return;
    }
    const say = new SpeechSynthesisUtterance(plainText(C.analyse(C.clean(editor))));
    say.onend = () => post('reading', { on: false });
    // A stop asked by the user ends the reading as "interrupted" or "canceled"; anything
    // else means nothing was heard.
    say.onerror = (e) => {
      const why = e && e.error ? String(e.error) : 'failed';
      if (why === 'interrupted' || why === 'canceled') post('reading', { on: false });
      else post('reading', { on: false, failed: why });
    };
    speech.speak(say);
    post('reading', { on: true });
  }

  const pencil = window.tvnPencil.create({
    editor,
    post,
    log,
    t,
    readOnly: () => doc.readOnly,
    quota: () => quota,
  });

  // What this page serves of the application's page calls, announced once at load: panels as
  // "panel.<name>", tools by their function's name. The rest answer, but do nothing.
  const TAKES = ['pencil', 'panel.outline', 'aloud', 'plans', 'format', 'rename', 'saveVersion', 'tidy'];

  window.tvnMac = {
    flush: guard('flush', () => saveNow(), {}),
    // This page keeps no writing log apart from the draft: the word counts reach the service
    // with the document exchange, so flushing the log is saving the open draft now.
    flushLog: guard('flushLog', () => saveNow().then(() => ({ flushed: true })), {}),
    focus: act('focus', focusText),
    load: act('load', load),
    setPrefs: act('setPrefs', applyPrefs),
    setQuota: act('setQuota', (q) => {
      quota = q && typeof q === 'object' ? q : null;
    }),
    setFocus: act('setFocus', applyFocus),
    setAccount: act('setAccount', (on) => {
      signedIn = on === true;
    }),
    syncDocs: act('syncDocs', syncDocs),
    place: guard('place', () => ({ uid: doc.uid, scroll: Math.round(document.scrollingElement.scrollTop), caret: caretOffset() }), { uid: '' }),
    exportAs: guard('exportAs', (f) => exportAs(typeof f === 'string' ? f : ''), {}),
    duplicate: act('duplicate', duplicate),
    starter: act('starter', starter),
    markdownFor: act('markdownFor', markdownFor),
    pencil: act('pencil', () => pencil.run()),
    panel: act('panel', (name) => {
      if (typeof name === 'string' && name) openPanel(name);
    }),
    format: act('format', format),
    rename: act('rename', selectTitle),
    saveVersion: act('saveVersion', () => saveNow().then(noop)),
    tidy: guard('tidy', () => false, false),
    session: act('session', noop),
    rest: act('rest', noop),
    aloud: act('aloud', aloud),
    grid: act('grid', noop),
    proof: act('proof', noop),
    plans: act('plans', () => post('open', { path: '/membership/changeplan' })),
  };

  post('script');
  post('commands', { takes: TAKES });

  window.addEventListener('error', (e) => log('page error', e.error || e.message));
  window.addEventListener('unhandledrejection', (e) => log('page promise', e.reason));

  // ---- Boot ----

  async function start() {
    try {
      document.execCommand('defaultParagraphSeparator', false, 'p');
    } catch (e) {
      // Older engines keep their own separator; the cleaning turns it into paragraphs anyway.
    }
    if (typeof boot.lang === 'string') document.documentElement.lang = boot.lang;
    applyPrefs(boot.prefs);
    editor.setAttribute('aria-label', t('editor.new', 'New draft'));
    const first = boot.mac_doc && typeof boot.mac_doc === 'object' ? boot.mac_doc : {};
    const uid = typeof first.uid === 'string' ? first.uid : '';
    const mine = generation;
    post('ready', uid ? { uid } : {});
    readyPosted = true;
    // The boot object is fixed when the web view is made; the store has the newest record.
    const fresh = uid ? await store('get', { uid }) : null;
    if (mine === generation) {
      render(fresh && typeof fresh === 'object' ? fresh : first);
      const place = boot.mac_place;
      if (place && typeof place === 'object' && place.uid === doc.uid) {
        document.scrollingElement.scrollTop = intOf(place.scroll);
        placeCaret(place.caret);
      }
    }
    // The draft is on screen: the application is told at once. A draft that came from its
    // content JSON gets a state of its own saved after that, in the background of the first
    // keys typed.
    loadedPosted = true;
    post('loaded');
    if (mine === generation && doc.edits !== doc.saved) await saveNow();
  }

  start().catch((e) => {
    log('boot failed', e);
    if (!readyPosted) post('ready', {});
    if (!loadedPosted) post('loaded');
  });
})();
