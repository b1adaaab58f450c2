// Word export: a minimal .docx (a zip of three XML parts, stored without compression) built
// from a clean tree. Enough for Word and LibreOffice to open the draft with its headings,
// emphasis, lists and code; no styles part, so headings are sized directly.
'use strict';

(function () {
  const C = window.tvnContent;

  const CRC_TABLE = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();

  function crc32(bytes) {
    let c = 0xffffffff;
    for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  function zip(files) {
    const enc = new TextEncoder();
    const parts = [];
    const central = [];
    let offset = 0;
    const u16 = (v) => [v & 0xff, (v >>> 8) & 0xff];
    const u32 = (v) => [v & 0xff, (v >>> 8) & 0xff, (v >>> 16) & 0xff, (v >>> 24) & 0xff];
    for (const [name, text] of files) {
      const nameBytes = enc.encode(name);
      const data = enc.encode(text);
      const crc = crc32(data);
      const common = [...u16(20), ...u16(0x0800), ...u16(0), ...u16(0), ...u16(0x21), ...u32(crc), ...u32(data.length), ...u32(data.length), ...u16(nameBytes.length), ...u16(0)];
      const local = new Uint8Array([...u32(0x04034b50), ...common]);
      parts.push(local, nameBytes, data);
      central.push(new Uint8Array([...u32(0x02014b50), ...u16(20), ...common, ...u16(0), ...u16(0), ...u16(0), ...u32(0), ...u32(offset)]), nameBytes);
      offset += local.length + nameBytes.length + data.length;
    }
    const size = central.reduce((n, p) => n + p.length, 0);
    const end = new Uint8Array([...u32(0x06054b50), ...u16(0), ...u16(0), ...u16(files.length), ...u16(files.length), ...u32(size), ...u32(offset), ...u16(0)]);
    const all = [...parts, ...central, end];
    const out = new Uint8Array(all.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of all) {
      out.set(p, at);
      at += p.length;
    }
    return out;
  }

  function xml(s) {
    return C.escapeHtml(s).replace(/'/g, '&apos;');
  }

  function docxRuns(node, style) {
    if (node.nodeType === 3) {
      if (!node.data) return '';
      const props =
        (style.b ? '<w:b/>' : '') +
        (style.i ? '<w:i/>' : '') +
        (style.code ? '<w:rFonts w:ascii="Courier New" w:hAnsi="Courier New"/>' : '') +
        (style.sz ? '<w:sz w:val="' + style.sz + '"/>' : '');
      return '<w:r>' + (props ? '<w:rPr>' + props + '</w:rPr>' : '') + '<w:t xml:space="preserve">' + xml(node.data) + '</w:t></w:r>';
    }
    if (node.nodeType !== 1) return '';
    if (node.tagName === 'BR') return '<w:r><w:br/></w:r>';
    if (node.tagName === 'UL' || node.tagName === 'OL') return '';
    const next = Object.assign({}, style);
    if (node.tagName === 'STRONG') next.b = true;
    if (node.tagName === 'EM') next.i = true;
    if (node.tagName === 'CODE') next.code = true;
    return Array.from(node.childNodes).map((k) => docxRuns(k, next)).join('');
  }

  function docxBody(root) {
    const paras = [];
    const para = (runs) => paras.push('<w:p>' + runs + '</w:p>');
    const SIZES = { H1: 40, H2: 32, H3: 28 };
    const walkList = (list, depth) => {
      let i = 0;
      for (const li of Array.from(list.children)) {
        if (li.tagName !== 'LI') continue;
        i += 1;
        const mark = list.tagName === 'OL' ? i + '. ' : list.classList.contains('todo') ? (li.getAttribute('data-done') === 'true' ? '☑ ' : '☐ ') : '• ';
        para(docxRuns(document.createTextNode('   '.repeat(depth) + mark), {}) + docxRuns(li, {}));
        for (const sub of Array.from(li.children)) if (/^(UL|OL)$/.test(sub.tagName)) walkList(sub, depth + 1);
      }
    };
    Array.from(root.children).forEach((el, index) => {
      if (/^(UL|OL)$/.test(el.tagName)) walkList(el, 0);
      else if (index === 0 && el.tagName === 'P') para(docxRuns(el, { b: true, sz: 44 }));
      else if (SIZES[el.tagName]) para(docxRuns(el, { b: true, sz: SIZES[el.tagName] }));
      else if (el.tagName === 'PRE') el.textContent.split('\n').forEach((l) => para(docxRuns(document.createTextNode(l), { code: true })));
      else para(docxRuns(el, el.tagName === 'BLOCKQUOTE' ? { i: true } : {}));
    });
    return paras.join('');
  }

  window.tvnDocx = function docx(root) {
    const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
    const head = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>';
    return zip([
      [
        '[Content_Types].xml',
        head +
          '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
          '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
          '<Default Extension="xml" ContentType="application/xml"/>' +
          '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>' +
          '</Types>',
      ],
      [
        '_rels/.rels',
        head +
          '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
          '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>' +
          '</Relationships>',
      ],
      ['word/document.xml', head + '<w:document xmlns:w="' + W + '"><w:body>' + docxBody(root) + '</w:body></w:document>'],
    ]);
  };
})();
