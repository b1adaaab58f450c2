// Edit with the Pencil: the selected text (or the block holding the caret) goes to the
// service's edit stream through the application's proxy; the suggestion streams into a card
// beside the selection with its reason, and the user accepts it (it takes the selection's
// place) or rejects it. Either way the outcome is reported to the service. A request that
// does not get through, a used-up quota and a refusal each say so in the card.
'use strict';

(function () {
  const MARKER = '\u27E6why\u27E7';
  const CONTEXT = 400; // characters of the text around the selection sent with it

  // The suggestion and the explanation the service appends behind the marker
  // ("basis | why"), read as the extension handler reads them.
  function split(collected) {
    const at = collected.indexOf(MARKER);
    if (at < 0) return { text: collected.trim(), why: '', basis: '' };
    const tail = collected.slice(at + MARKER.length).trim();
    const line = tail.split('\n').find((piece) => piece !== '') || '';
    let why = line;
    let basis = '';
    const bar = line.indexOf('|');
    if (bar >= 0) {
      const candidate = line.slice(0, bar).replace(/^[ \t]+|[ \t]+$/g, '');
      why = line.slice(bar + 1).replace(/^[ \t]+|[ \t]+$/g, '');
      if (/^[a-z-]+$/.test(candidate)) basis = candidate;
    }
    return { text: collected.slice(0, at).trim(), why, basis };
  }

  // The text of a range's contents with one line per block, as the user sees it.
  function rangeText(range) {
    const lines = [];
    let line = '';
    const isBlock = (n) => /^(P|H1|H2|H3|BLOCKQUOTE|PRE|LI|UL|OL|DIV)$/.test(n.tagName);
    const walk = (n) => {
      if (n.nodeType === 3) {
        line += n.data;
        return;
      }
      if (n.nodeType === 1 && n.tagName === 'BR') {
        lines.push(line);
        line = '';
        return;
      }
      const block = n.nodeType === 1 && isBlock(n);
      if (block && line) {
        lines.push(line);
        line = '';
      }
      for (const c of Array.from(n.childNodes)) walk(c);
      if (block && line) {
        lines.push(line);
        line = '';
      }
    };
    walk(range.cloneContents());
    if (line) lines.push(line);
    return lines.join('\n');
  }

  // Reads an event stream line by line as it arrives: `onLine` gets each line (ended by LF,
  // CR or CR LF) and answers true to stop reading.
  async function readLines(body, onLine) {
    const reader = body.getReader();
    const decoder = new TextDecoder();
    let buffer = '';
    const take = (final) => {
      for (;;) {
        const m = /\r\n|\r|\n/.exec(buffer);
        // A CR at the very end may be the first half of a CR LF still on its way.
        if (!m || (!final && m[0] === '\r' && m.index === buffer.length - 1)) return false;
        const lineText = buffer.slice(0, m.index);
        buffer = buffer.slice(m.index + m[0].length);
        if (onLine(lineText)) return true;
      }
    };
    for (;;) {
      const { value, done } = await reader.read();
      if (done) {
        buffer += decoder.decode();
        if (!take(true) && buffer !== '') onLine(buffer);
        return;
      }
      buffer += decoder.decode(value, { stream: true });
      if (take(false)) {
        reader.cancel().catch(() => undefined);
        return;
      }
    }
  }

  // `ctx`: the page's editor element, post(type, fields), log(what, err), t(key, fallback),
  // readOnly() and quota() (the quota object the application handed over, or null).
  function create(ctx) {
    const { editor, post, log, t } = ctx;
    let card = null; // the shown card's parts, or null
    let current = null; // the request on its way or the suggestion shown

    function button(label, cls, onClick) {
      const b = document.createElement('button');
      b.type = 'button';
      b.className = cls;
      b.textContent = label;
      b.addEventListener('mousedown', (e) => e.preventDefault()); // keep the selection
      b.addEventListener('click', onClick);
      return b;
    }

    function showCard(range) {
      const box = document.createElement('div');
      box.id = 'pencil';
      box.setAttribute('role', 'dialog');
      box.setAttribute('aria-label', t('cmd.pencil.edit', 'Edit with the Pencil'));
      const head = document.createElement('div');
      head.className = 'pencil-head';
      head.textContent = t('pencil.name', 'Pencil');
      const text = document.createElement('div');
      text.className = 'pencil-text';
      const why = document.createElement('div');
      why.className = 'pencil-why';
      const note = document.createElement('div');
      note.className = 'pencil-note';
      note.textContent = t('editor.pencil.working', 'The Pencil is writing…');
      const actions = document.createElement('div');
      actions.className = 'pencil-actions';
      const accept = button(t('editor.pencil.accept', 'Accept'), 'pencil-accept', () => settle('accepted'));
      const reject = button(t('editor.pencil.reject', 'Reject'), 'pencil-reject', () => settle('rejected'));
      accept.hidden = true;
      actions.append(accept, reject);
      box.append(head, text, why, note, actions);
      document.body.appendChild(box);
      card = { box, text, why, note, actions, accept, reject };
      place(range);
    }

    // Beside the selection: under its last line, inside the text column.
    function place(range) {
      if (!card) return;
      const rects = range.getClientRects();
      const last = rects.length ? rects[rects.length - 1] : range.getBoundingClientRect();
      const column = editor.getBoundingClientRect();
      const scroll = document.scrollingElement;
      card.box.style.top = Math.round(last.bottom + scroll.scrollTop + 8) + 'px';
      card.box.style.left = Math.round(column.left + scroll.scrollLeft) + 'px';
      card.box.style.width = Math.round(column.width) + 'px';
    }

    function highlight(range) {
      try {
        if (window.CSS && CSS.highlights && typeof Highlight === 'function') {
          if (range) CSS.highlights.set('pencil', new Highlight(range));
          else CSS.highlights.delete('pencil');
        }
      } catch (e) {
        // Only a look: the card says what the suggestion is for.
      }
    }

    function removeCard() {
      if (card) card.box.remove();
      card = null;
      highlight(null);
    }

    function notice(message, withPlans) {
      if (!card) return;
      if (current) current.event = 0; // nothing was suggested, so there is nothing to report
      card.text.textContent = '';
      card.why.textContent = '';
      card.note.textContent = message;
      card.note.classList.add('pencil-problem');
      card.accept.hidden = true;
      card.reject.textContent = t('editor.pencil.close', 'Close');
      if (withPlans) {
        const plans = button(t('pencil.quota.learn', 'See plans'), 'pencil-plans', () => {
          post('open', { path: '/membership/changeplan' });
          close();
        });
        card.actions.insertBefore(plans, card.reject);
      }
      card.reject.focus();
    }

    // The quota is spent: the application learns it as it learns any quota, so its own
    // notice and the account's usage follow.
    function quotaSpent() {
      const q = ctx.quota();
      const limit = q && typeof q.limit === 'number' ? q.limit : 0;
      if (limit > 0) post('quota', { quota: Object.assign({}, q, { used: limit, remaining: 0 }) });
      notice(t('pencil.quota.used_up', 'You have used all your pencil edits for now'), true);
    }

    function refused(code, message) {
      if (code === 'quota_exceeded') return quotaSpent();
      if (code === 'unauthenticated') return notice(t('mac.pencil.account', 'Sign in to use the pencil'));
      notice(message || t('editor.pencil.refused', 'The Pencil could not suggest an edit for this text.'));
    }

    async function report(event, outcome) {
      if (!(event >= 1)) return;
      try {
        const res = await fetch('/api/v1/ai/events/' + event, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
          body: JSON.stringify({ outcome }),
        });
        if (!res.ok) log('pencil outcome ' + outcome + ' answered ' + res.status);
      } catch (e) {
        log('pencil outcome ' + outcome + ' did not get through', e);
      }
    }

    // Ends the shown suggestion: accepted, it takes the selection's place; rejected, the
    // selection is given back as it was. A request still on its way is dropped.
    function settle(outcome) {
      const job = current;
      if (!job) return removeCard();
      current = null;
      if (job.abort) job.abort.abort();
      removeCard();
      const sel = window.getSelection();
      editor.focus();
      sel.removeAllRanges();
      sel.addRange(job.range);
      if (outcome === 'accepted' && job.result && !ctx.readOnly()) {
        document.execCommand('insertText', false, job.result.text);
      }
      if (job.event >= 1 && job.result) report(job.event, outcome);
    }

    // Closes the card without a verdict: nothing was suggested, or another draft is shown.
    function close() {
      if (current && current.result) return settle('rejected');
      if (current && current.abort) current.abort.abort();
      current = null;
      removeCard();
    }

    function selectedRange() {
      const sel = window.getSelection();
      if (!sel || !sel.rangeCount || !editor.contains(sel.anchorNode)) return null;
      const range = sel.getRangeAt(0).cloneRange();
      if (!range.collapsed && range.toString().trim() !== '') return range;
      // No selection: the block the caret is in.
      let n = range.startContainer.nodeType === 1 ? range.startContainer : range.startContainer.parentNode;
      while (n && n !== editor && !/^(P|H1|H2|H3|BLOCKQUOTE|PRE|LI)$/.test(n.tagName)) n = n.parentNode;
      if (!n || n === editor || n.textContent.trim() === '') return null;
      const block = document.createRange();
      block.selectNodeContents(n);
      return block;
    }

    function around(range) {
      const before = document.createRange();
      before.selectNodeContents(editor);
      before.setEnd(range.startContainer, range.startOffset);
      const after = document.createRange();
      after.selectNodeContents(editor);
      after.setStart(range.endContainer, range.endOffset);
      return { before: before.toString().slice(-CONTEXT), after: after.toString().slice(0, CONTEXT) };
    }

    async function stream(job, res) {
      let eventName = '';
      let collected = '';
      let finished = false;
      await readLines(res.body, (line) => {
        if (current !== job) return true;
        if (line.startsWith('event: ')) {
          eventName = line.slice(7);
          return false;
        }
        if (!line.startsWith('data: ')) return false;
        let data = null;
        try {
          data = JSON.parse(line.slice(6));
        } catch (e) {
          return false;
        }
        if (!data || typeof data !== 'object' || Array.isArray(data)) return false;
        if (eventName === 'start') {
          job.event = Number.isInteger(data.event_id) ? data.event_id : 0;
        } else if (eventName === 'delta') {
          if (typeof data.t === 'string') {
            collected += data.t;
            const at = collected.indexOf(MARKER);
            card.text.textContent = (at < 0 ? collected : collected.slice(0, at)).trim();
          }
        } else if (eventName === 'error') {
          finished = true;
          refused(typeof data.code === 'string' ? data.code : 'upstream', typeof data.message === 'string' ? data.message : '');
          return true;
        } else if (eventName === 'done') {
          finished = true;
          suggest(job, split(collected));
          return true;
        }
        return false;
      });
      if (!finished && current === job) refused('upstream', '');
    }

    function suggest(job, result) {
      job.result = result;
      card.text.textContent = result.text;
      card.why.textContent = result.why;
      if (result.basis) card.why.dataset.basis = result.basis;
      card.note.textContent = '';
      card.accept.hidden = false;
      card.accept.focus();
    }

    async function ask(job) {
      let res;
      try {
        res = await fetch('/api/v1/ai/edit', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', Accept: 'text/event-stream' },
          body: JSON.stringify({ action: 'improve', text: job.text, before: job.before, after: job.after, why: 1 }),
          signal: job.abort.signal,
        });
      } catch (e) {
        if (current === job) notice(t('sync.pencil_offline', 'The Pencil needs a connection'));
        return;
      }
      if (current !== job) return;
      if (res.status !== 200) {
        let error = null;
        try {
          const body = await res.json();
          error = body && typeof body.error === 'object' ? body.error : null;
        } catch (e) {
          // No JSON: the status says what happened.
        }
        if (current !== job) return;
        const code = error && typeof error.code === 'string' ? error.code : res.status === 401 ? 'unauthenticated' : res.status === 429 ? 'quota_exceeded' : 'http_' + res.status;
        return refused(code, error && typeof error.message === 'string' ? error.message : '');
      }
      try {
        await stream(job, res);
      } catch (e) {
        if (current === job) notice(t('sync.pencil_offline', 'The Pencil needs a connection'));
      }
    }

    function run() {
      if (ctx.readOnly()) return;
      const range = selectedRange();
      close();
      if (!range) return;
      const text = rangeText(range);
      const job = Object.assign({ range, text, event: 0, result: null, abort: new AbortController() }, around(range));
      current = job;
      showCard(range);
      highlight(range);
      ask(job).catch((e) => {
        log('pencil failed', e);
        if (current === job) refused('upstream', '');
      });
    }

    // Escape rejects the suggestion (or closes the card) before the page's own use of it.
    window.addEventListener(
      'keydown',
      (e) => {
        if (e.key !== 'Escape' || !card) return;
        e.preventDefault();
        e.stopPropagation();
        settle('rejected');
      },
      true
    );
    window.addEventListener('resize', () => {
      if (current) place(current.range);
    });

    return { run, close, shown: () => card !== null };
  }

  window.tvnPencil = { create, split };
})();
