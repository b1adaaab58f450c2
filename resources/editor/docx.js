// Word export: a small .docx (a zip of XML parts, stored without compression) built from an
// exported tree. The title, headings, quotes and code take paragraph styles of their own and
// lists are Word's numbered and bulleted lists, so a word processor shows the draft's
// structure and can restyle it; to-do items keep their boxes as text.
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

  const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';

  function xml(s) {
    return C.escapeHtml(s).replace(/'/g, '&apos;');
  }

  function docxRuns(node, style) {
    if (node.nodeType === 3) {
      if (!node.data) return '';
      // The run properties in the order the schema sets: style, bold, italic.
      const props =
        (style.code ? '<w:rStyle w:val="CodeChar"/>' : '') + (style.b ? '<w:b/>' : '') + (style.i ? '<w:i/>' : '');
      const rPr = props ? '<w:rPr>' + props + '</w:rPr>' : '';
      return '<w:r>' + rPr + '<w:t xml:space="preserve">' + xml(node.data) + '</w:t></w:r>';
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

  const LEVELS = 9;
  const BULLETS = ['•', '◦', '▪'];

  // The paragraph and character styles the body refers to, under the names Word and
  // LibreOffice know as their own (Title, heading 1-3, Quote, List Paragraph).
  function stylesXml() {
    const para = (id, name, pPr, rPr, extra) =>
      '<w:style w:type="paragraph" w:styleId="' + id + '"><w:name w:val="' + name + '"/>' +
      '<w:basedOn w:val="Normal"/><w:next w:val="Normal"/>' + (extra || '') + '<w:qFormat/>' +
      (pPr ? '<w:pPr>' + pPr + '</w:pPr>' : '') + (rPr ? '<w:rPr>' + rPr + '</w:rPr>' : '') + '</w:style>';
    const heading = (level, size) =>
      para('Heading' + level, 'heading ' + level, '<w:keepNext/><w:spacing w:before="240" w:after="80"/><w:outlineLvl w:val="' + (level - 1) + '"/>', '<w:b/><w:sz w:val="' + size + '"/>');
    return (
      '<w:styles xmlns:w="' + W + '">' +
      '<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="24"/></w:rPr></w:rPrDefault>' +
      '<w:pPrDefault><w:pPr><w:spacing w:after="160" w:line="276" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>' +
      '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>' +
      para('Title', 'Title', '<w:spacing w:after="240"/><w:outlineLvl w:val="0"/>', '<w:b/><w:sz w:val="44"/>') +
      heading(1, 36) +
      heading(2, 30) +
      heading(3, 26) +
      para('Quote', 'Quote', '<w:ind w:left="720" w:right="720"/>', '<w:i/><w:color w:val="555555"/>') +
      para('ListParagraph', 'List Paragraph', '<w:spacing w:after="40"/><w:ind w:left="720"/><w:contextualSpacing/>', '') +
      para('Code', 'Code', '<w:spacing w:after="0"/>', '<w:rFonts w:ascii="Courier New" w:hAnsi="Courier New" w:cs="Courier New"/><w:sz w:val="20"/>') +
      '<w:style w:type="character" w:styleId="CodeChar"><w:name w:val="Code Char"/>' +
      '<w:rPr><w:rFonts w:ascii="Courier New" w:hAnsi="Courier New" w:cs="Courier New"/></w:rPr></w:style>' +
      '</w:styles>'
    );
  }

  // One bullet and one numbered list definition; each list of the draft is an instance of
  // one of them, and a numbered one starts again at 1.
  function numberingXml(nums) {
    const levels = (numbered) => {
      let out = '';
      for (let l = 0; l < LEVELS; l++) {
        out +=
          '<w:lvl w:ilvl="' + l + '"><w:start w:val="1"/>' +
          '<w:numFmt w:val="' + (numbered ? 'decimal' : 'bullet') + '"/>' +
          '<w:lvlText w:val="' + (numbered ? '%' + (l + 1) + '.' : BULLETS[l % BULLETS.length]) + '"/>' +
          '<w:lvlJc w:val="left"/><w:pPr><w:ind w:left="' + 720 * (l + 1) + '" w:hanging="360"/></w:pPr></w:lvl>';
      }
      return out;
    };
    let out = '<w:numbering xmlns:w="' + W + '">';
    out += '<w:abstractNum w:abstractNumId="0"><w:multiLevelType w:val="hybridMultilevel"/>' + levels(false) + '</w:abstractNum>';
    out += '<w:abstractNum w:abstractNumId="1"><w:multiLevelType w:val="hybridMultilevel"/>' + levels(true) + '</w:abstractNum>';
    nums.forEach((numbered, i) => {
      out += '<w:num w:numId="' + (i + 1) + '"><w:abstractNumId w:val="' + (numbered ? 1 : 0) + '"/>';
      if (numbered) for (let l = 0; l < LEVELS; l++) out += '<w:lvlOverride w:ilvl="' + l + '"><w:startOverride w:val="1"/></w:lvlOverride>';
      out += '</w:num>';
    });
    return out + '</w:numbering>';
  }

  function docxBody(root, nums) {
    const paras = [];
    const para = (style, runs, more) =>
      paras.push('<w:p>' + (style ? '<w:pPr><w:pStyle w:val="' + style + '"/>' + (more || '') + '</w:pPr>' : '') + runs + '</w:p>');
    const HEADINGS = { H1: 'Heading1', H2: 'Heading2', H3: 'Heading3' };
    const walkList = (list, depth, numId) => {
      const todo = list.classList.contains('todo');
      const numbered = list.tagName === 'OL';
      if (!todo && numId === 0) {
        nums.push(numbered);
        numId = nums.length;
      }
      const level = Math.min(depth, LEVELS - 1);
      for (const li of Array.from(list.children)) {
        if (li.tagName !== 'LI') continue;
        if (todo) {
          const box = li.getAttribute('data-done') === 'true' ? '☑ ' : '☐ ';
          para('ListParagraph', docxRuns(document.createTextNode(box), {}) + docxRuns(li, {}), '<w:ind w:left="' + 720 * (level + 1) + '"/>');
        } else {
          para('ListParagraph', docxRuns(li, {}), '<w:numPr><w:ilvl w:val="' + level + '"/><w:numId w:val="' + numId + '"/></w:numPr>');
        }
        for (const sub of Array.from(li.children)) {
          // A nested list of the same kind goes on one level down in the same list.
          if (/^(UL|OL)$/.test(sub.tagName)) walkList(sub, depth + 1, !todo && sub.tagName === list.tagName && !sub.classList.contains('todo') ? numId : 0);
        }
      }
    };
    const block = (el, index, quoted) => {
      if (/^(UL|OL)$/.test(el.tagName)) walkList(el, 0, 0);
      else if (index === 0 && el.tagName === 'P') para('Title', docxRuns(el, {}));
      else if (HEADINGS[el.tagName]) para(HEADINGS[el.tagName], docxRuns(el, {}));
      else if (el.tagName === 'PRE') el.textContent.replace(/\n$/, '').split('\n').forEach((l) => para('Code', docxRuns(document.createTextNode(l), {})));
      else if (el.tagName === 'BLOCKQUOTE' && Array.from(el.children).some((k) => /^(P|H1|H2|H3|UL|OL|PRE|BLOCKQUOTE)$/.test(k.tagName)))
        Array.from(el.children).forEach((k) => block(k, -1, true));
      else para(el.tagName === 'BLOCKQUOTE' || quoted ? 'Quote' : '', docxRuns(el, {}));
    };
    Array.from(root.children).forEach((el, index) => block(el, index, false));
    return paras.join('');
  }

  // The Word document of an exported tree (C.forExport), titled `title`.
  window.tvnDocx = function docx(root, title) {
    const head = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>';
    const nums = [];
    const body = docxBody(root, nums);
    const part = (name, type) => '<Override PartName="' + name + '" ContentType="application/vnd.openxmlformats-' + type + '+xml"/>';
    const rel = (id, type, target) =>
      '<Relationship Id="' + id + '" Type="http://schemas.openxmlformats.org/' + type + '" Target="' + target + '"/>';
    return zip([
      [
        '[Content_Types].xml',
        head +
          '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
          '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
          '<Default Extension="xml" ContentType="application/xml"/>' +
          part('/word/document.xml', 'officedocument.wordprocessingml.document.main') +
          part('/word/styles.xml', 'officedocument.wordprocessingml.styles') +
          part('/word/numbering.xml', 'officedocument.wordprocessingml.numbering') +
          part('/docProps/core.xml', 'package.core-properties') +
          '</Types>',
      ],
      [
        '_rels/.rels',
        head +
          '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
          rel('rId1', 'officeDocument/2006/relationships/officeDocument', 'word/document.xml') +
          rel('rId2', 'package/2006/relationships/metadata/core-properties', 'docProps/core.xml') +
          '</Relationships>',
      ],
      [
        'docProps/core.xml',
        head +
          '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/">' +
          '<dc:title>' + xml(String(title || '')) + '</dc:title></cp:coreProperties>',
      ],
      [
        'word/_rels/document.xml.rels',
        head +
          '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
          rel('rId1', 'officeDocument/2006/relationships/styles', 'styles.xml') +
          rel('rId2', 'officeDocument/2006/relationships/numbering', 'numbering.xml') +
          '</Relationships>',
      ],
      ['word/styles.xml', head + stylesXml()],
      ['word/numbering.xml', head + numberingXml(nums)],
      ['word/document.xml', head + '<w:document xmlns:w="' + W + '"><w:body>' + body + '</w:body></w:document>'],
    ]);
  };
})();
