// The commpare explorer: draws the page's own data (the JSON in #explorer-data) as SVG.
// A front page walks along a run's archive; a sweep page shows a sweep's runs.
"use strict";

(function () {
  const NS = "http://www.w3.org/2000/svg";
  const MATRIX_COMMUNITIES = 20;  // the link matrix's communities, the largest
  const data = JSON.parse(document.getElementById("explorer-data").textContent);
  const app = document.getElementById("app");

  // ---- small helpers -------------------------------------------------------------------

  function el(tag, attributes, parent, text) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes || {})) node.setAttribute(key, value);
    if (text !== undefined) node.textContent = text;
    if (parent) parent.appendChild(node);
    return node;
  }

  function svg(tag, attributes, parent, text) {
    const node = document.createElementNS(NS, tag);
    for (const [key, value] of Object.entries(attributes || {})) node.setAttribute(key, value);
    if (text !== undefined) node.textContent = text;
    if (parent) parent.appendChild(node);
    return node;
  }

  // Every figure as the JSON holds it: shortest round-trip digits; null is "n/a".
  function full(value) {
    if (value === null || value === undefined) return "n/a";
    return String(value);
  }

  // A figure for reading: six significant digits (whole numbers as they are). The exact
  // value stays in the element's title and in the page's data.
  function figure(value) {
    if (value === null || value === undefined) return "n/a";
    if (typeof value !== "number") return String(value);
    if (Number.isInteger(value) || !isFinite(value)) return String(value);
    const text = Math.abs(value) >= 1e6 || Math.abs(value) < 1e-4
      ? value.toExponential(5) : value.toPrecision(6);
    return text.replace(/(\.\d*?)0+(?=$|e)/, "$1").replace(/\.(?=$|e)/, "");
  }

  // An element showing a figure; hovering it gives the exact value.
  function figureElement(tag, parent, value) {
    return el(tag, { title: full(value) }, parent, figure(value));
  }

  function short(value) {
    if (value === null || value === undefined) return "n/a";
    if (typeof value !== "number") return String(value);
    if (Number.isInteger(value)) return String(value);
    return Math.abs(value) >= 1000 ? value.toFixed(0) : value.toPrecision(4).replace(/\.?0+$/, "");
  }

  const tooltip = el("div", { id: "tooltip" }, document.body);
  function showTip(event, lines) {
    tooltip.textContent = lines.join("\n");
    tooltip.style.display = "block";
    const x = Math.min(event.clientX + 14, window.innerWidth - tooltip.offsetWidth - 4);
    const y = Math.min(event.clientY + 14, window.innerHeight - tooltip.offsetHeight - 4);
    tooltip.style.left = Math.max(0, x) + "px";
    tooltip.style.top = Math.max(0, y) + "px";
  }
  function hideTip() {
    tooltip.style.display = "none";
  }

  function inputsTable(parent, rows) {
    const table = el("table", { class: "inputs" }, parent);
    // A row is [name, value] or [name, text, exact text for its title].
    for (const [name, value, exact] of rows) {
      if (value === undefined) continue;
      const row = el("tr", {}, table);
      el("th", {}, row, name);
      const structured = typeof value === "object" && value !== null;
      el("td", { title: exact || (structured ? describe(value, full) : full(value)) }, row,
        structured ? describe(value, figure) : figure(value));
    }
    return table;
  }

  function describe(object, show) {
    return Object.entries(object).map(([k, v]) => k + " " + (v !== null && typeof v === "object"
      ? JSON.stringify(v) : show(v))).join(", ");
  }

  // 20 distinct colours for the largest communities, then hues by the golden angle.
  const PALETTE = ["#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b", "#e377c2",
    "#17becf", "#bcbd22", "#7f7f7f", "#aec7e8", "#ffbb78", "#98df8a", "#ff9896", "#c5b0d5",
    "#c49c94", "#f7b6d2", "#9edae5", "#dbdb8d", "#393b79"];
  function colour(rank) {
    if (rank < PALETTE.length) return PALETTE[rank];
    return "hsl(" + ((rank * 137.508) % 360).toFixed(1) + ",55%," + (rank % 2 ? 45 : 65) + "%)";
  }

  // Blue (-1) through white (0) to red (+1).
  function diverging(value) {
    const stops = [[-1, [5, 48, 97]], [-0.5, [67, 147, 195]], [0, [247, 247, 247]],
      [0.5, [214, 96, 77]], [1, [103, 0, 31]]];
    const v = Math.max(-1, Math.min(1, value));
    for (let i = 1; i < stops.length; i++) {
      if (v <= stops[i][0]) {
        const [a, ca] = stops[i - 1], [b, cb] = stops[i];
        const t = (v - a) / (b - a);
        return "rgb(" + ca.map((c, k) => Math.round(c + t * (cb[k] - c))).join(",") + ")";
      }
    }
    return "rgb(103,0,31)";
  }

  function sequential(t) {
    const c = [[247, 251, 255], [8, 48, 107]];
    return "rgb(" + c[0].map((a, k) => Math.round(a + t * (c[1][k] - a))).join(",") + ")";
  }

  function niceTicks(low, high, count) {
    if (!(high > low)) return [low];
    const step0 = (high - low) / count;
    const power = Math.pow(10, Math.floor(Math.log10(step0)));
    const step = [1, 2, 2.5, 5, 10].map((m) => m * power).find((s) => s >= step0);
    const ticks = [];
    for (let t = Math.ceil(low / step) * step; t <= high + step * 1e-9; t += step) {
      ticks.push(Math.abs(t) < step * 1e-9 ? 0 : t);
    }
    return ticks;
  }

  // A plot area with axes: returns scale functions. Categorical x axes (categorical true)
  // get no ticks: their caller labels them. `ticks` may give either axis its own ticks as
  // [value, label] pairs ({ x: [...], y: [...] }), for scales that are not linear.
  function axes(parent, box, xDomain, yDomain, xLabel, yLabel, categorical, ticks) {
    const [left, top, width, height] = box;
    const sx = (v) => left + ((v - xDomain[0]) / (xDomain[1] - xDomain[0])) * width;
    const sy = (v) => top + height - ((v - yDomain[0]) / (yDomain[1] - yDomain[0])) * height;
    const grid = svg("g", { class: "grid" }, parent);
    const axis = svg("g", { class: "axis" }, parent);
    const linear = (low, high) => niceTicks(low, high, 6).map((t) => [t, short(t)]);
    const xTicks = (ticks && ticks.x) || (categorical ? [] : linear(xDomain[0], xDomain[1]));
    for (const [t, label] of xTicks) {
      svg("line", { x1: sx(t), x2: sx(t), y1: top, y2: top + height }, grid);
      svg("text", { x: sx(t), y: top + height + 16, "text-anchor": "middle" }, axis, label);
    }
    for (const [t, label] of (ticks && ticks.y) || linear(yDomain[0], yDomain[1])) {
      svg("line", { x1: left, x2: left + width, y1: sy(t), y2: sy(t) }, grid);
      svg("text", { x: left - 6, y: sy(t) + 4, "text-anchor": "end" }, axis, label);
    }
    svg("path", { d: `M${left},${top}V${top + height}H${left + width}`, fill: "none" }, axis);
    svg("text", { x: left + width / 2, y: top + height + (categorical ? 58 : 36),
      "text-anchor": "middle" }, axis, xLabel);
    svg("text", { x: 14, y: top + height / 2, "text-anchor": "middle",
      transform: `rotate(-90 14 ${top + height / 2})` }, axis, yLabel);
    return [sx, sy];
  }

  // The extremes of any number of values: no array is spread into a call (a call takes at most
  // some 100,000 arguments).
  function largest(values, start) {
    let most = start === undefined ? -Infinity : start;
    for (const v of values) if (v > most) most = v;
    return most;
  }
  function smallest(values, start) {
    let least = start === undefined ? Infinity : start;
    for (const v of values) if (v < least) least = v;
    return least;
  }

  function padded(values) {
    let low = smallest(values), high = largest(values);
    if (!isFinite(low)) return [0, 1];
    if (high === low) { low -= 0.5; high += 0.5; }
    const pad = (high - low) * 0.05;
    return [low - pad, high + pad];
  }

  function quantile(sorted, q) {
    const position = (sorted.length - 1) * q, low = Math.floor(position);
    const high = Math.min(low + 1, sorted.length - 1);
    return sorted[low] + (position - low) * (sorted[high] - sorted[low]);
  }

  // Communities of a membership ranked by size, largest first (ties by index).
  // `sizes` and `rank` are indexed by community (rank -1: no node).
  function ranking(membership) {
    const sizes = new Int32Array(largest(membership, -1) + 1);
    for (const c of membership) sizes[c]++;
    const order = [];
    for (let c = 0; c < sizes.length; c++) if (sizes[c]) order.push(c);
    order.sort((a, b) => sizes[b] - sizes[a] || a - b);
    const rank = new Int32Array(sizes.length).fill(-1);
    order.forEach((c, r) => { rank[c] = r; });
    return { sizes, order, rank };
  }

  // NMI of two memberships: 2 I / (H_A + H_B), natural logarithms, A's communities in the
  // outer loop and B's in the inner one, both in index order.
  function nmi(a, b) {
    const n = a.length;
    const ka = largest(a, 0) + 1, kb = largest(b, 0) + 1;
    const sa = new Array(ka).fill(0), sb = new Array(kb).fill(0);
    const overlap = new Map();
    for (let v = 0; v < n; v++) {
      sa[a[v]]++; sb[b[v]]++;
      const key = a[v] * kb + b[v];
      overlap.set(key, (overlap.get(key) || 0) + 1);
    }
    const entropy = (sizes) => sizes.reduce((h, s) => (s > 0 ? h - (s / n) * Math.log(s / n) : h), 0);
    const hb = entropy(sb), ha = entropy(sa);
    const keys = [...overlap.keys()].sort((x, y) => x - y);
    let mutual = 0;
    for (const key of keys) {
      const i = Math.floor(key / kb), j = key % kb, count = overlap.get(key);
      mutual += (count / n) * Math.log((count * n) / (sa[i] * sb[j]));
    }
    return { value: (2 * mutual) / (ha + hb), overlap, kb };
  }

  // A packed array (see pages.pack): base64 of zlib'd little-endian integers of `width` bytes.
  async function unpack(text, width) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate"));
    const buffer = await new Response(stream).arrayBuffer();
    return width === 2 ? new Uint16Array(buffer) : new Uint32Array(buffer);
  }

  // A force-directed layout of n nodes (Fruchterman and Reingold: links pull, nodes closer
  // than two ideal lengths push apart, found through a grid; a weak pull to the centre keeps
  // components together), from a fixed seed, so the same network always gets the same
  // picture. `edges` is flat (u0, v0, u1, v1, ...); `weights`, when given, one per link.
  // Positions in [20, 980] x [20, 980], the longer side spanning it, as x0, y0, x1, y1, ...
  function forceLayout(n, edges, weights) {
    let state = 7;
    const random = () => {  // mulberry32
      state = (state + 0x6D2B79F5) | 0;
      let t = Math.imul(state ^ (state >>> 15), 1 | state);
      t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
    const side = Math.sqrt(Math.max(n, 1)) * 1.5;
    const x = new Float64Array(n), y = new Float64Array(n);
    for (let v = 0; v < n; v++) { x[v] = random() * side; y[v] = random() * side; }
    const dx = new Float64Array(n), dy = new Float64Array(n);
    const reach = 2, iterations = n > 1000 ? 150 : 300;
    const next = new Int32Array(n);
    let heaviest = 0;
    if (weights) for (const w of weights) if (w > heaviest) heaviest = w;
    for (let step = 0; step < iterations; step++) {
      const temperature = (side / 8) * (1 - step / iterations) + 0.01;
      dx.fill(0); dy.fill(0);
      // the grid: cells at least `reach` wide, each cell's nodes as a linked list through
      // `next`; at most about 4 n cells however far the nodes spread
      const lowX = smallest(x), lowY = smallest(y);
      const spanX = largest(x) - lowX, spanY = largest(y) - lowY;
      const cell = Math.max(reach, Math.sqrt((spanX + reach) * (spanY + reach) / (4 * n + 1)));
      const columns = Math.floor(spanX / cell) + 1, rows = Math.floor(spanY / cell) + 1;
      const heads = new Int32Array(columns * rows).fill(-1);
      const cx = new Int32Array(n), cy = new Int32Array(n);
      for (let v = 0; v < n; v++) {
        cx[v] = Math.floor((x[v] - lowX) / cell); cy[v] = Math.floor((y[v] - lowY) / cell);
        const at = cx[v] * rows + cy[v];
        next[v] = heads[at];
        heads[at] = v;
      }
      for (let v = 0; v < n; v++) {
        for (let i = Math.max(0, cx[v] - 1); i <= Math.min(columns - 1, cx[v] + 1); i++) {
          for (let j = Math.max(0, cy[v] - 1); j <= Math.min(rows - 1, cy[v] + 1); j++) {
            for (let u = heads[i * rows + j]; u >= 0; u = next[u]) {
              if (u <= v) continue;
              let ex = x[v] - x[u], ey = y[v] - y[u];
              let d2 = ex * ex + ey * ey;
              if (d2 >= reach * reach) continue;
              if (d2 < 1e-9) { ex = random() - 0.5; ey = random() - 0.5; d2 = ex * ex + ey * ey; }
              const f = 1 / d2;  // k^2 / d, along the unit vector (ex, ey) / d
              dx[v] += ex * f; dy[v] += ey * f; dx[u] -= ex * f; dy[u] -= ey * f;
            }
          }
        }
      }
      for (let e = 0; e < edges.length; e += 2) {
        const u = edges[e], v = edges[e + 1];
        if (u === v) continue;
        const ex = x[v] - x[u], ey = y[v] - y[u];
        const d = Math.sqrt(ex * ex + ey * ey);
        const w = weights ? 0.2 + 0.8 * Math.log1p(weights[e / 2]) / Math.log1p(heaviest) : 1;
        const f = d * w;  // d^2 / k, along the unit vector
        dx[u] += ex * f; dy[u] += ey * f; dx[v] -= ex * f; dy[v] -= ey * f;
      }
      for (let v = 0; v < n; v++) {
        dx[v] -= 0.05 * (x[v] - side / 2); dy[v] -= 0.05 * (y[v] - side / 2);
        const d = Math.sqrt(dx[v] * dx[v] + dy[v] * dy[v]);
        if (d > 0) {
          const move = Math.min(d, temperature) / d;
          x[v] += dx[v] * move; y[v] += dy[v] * move;
        }
      }
    }
    const lowX = smallest(x), highX = largest(x), lowY = smallest(y), highY = largest(y);
    const span = Math.max(highX - lowX, highY - lowY) || 1;
    const shiftX = 20 + 480 * (1 - (highX - lowX) / span);
    const shiftY = 20 + 480 * (1 - (highY - lowY) / span);
    const flat = new Float64Array(2 * n);
    for (let v = 0; v < n; v++) {
      flat[2 * v] = Math.round(10 * (shiftX + (960 * (x[v] - lowX)) / span)) / 10;
      flat[2 * v + 1] = Math.round(10 * (shiftY + (960 * (y[v] - lowY)) / span)) / 10;
    }
    return flat;
  }

  function markReady(started) {
    requestAnimationFrame(() => requestAnimationFrame(() => {
      window.explorerReady = { drawMs: performance.now(), scriptMs: performance.now() - started };
      document.body.setAttribute("data-ready", "1");
    }));
  }

  // ---- the front page --------------------------------------------------------------------

  // The front page, once its packed memberships (and a large network's links) are unpacked.
  async function frontPage() {
    const started = performance.now();
    const packed = data.memberships, net = data.network;
    let unpacked, links;
    try {
      unpacked = await Promise.all(packed.packed.map((text) => unpack(text, packed.width)));
      links = net.packedEdges ? await unpack(net.packedEdges, packed.width) : null;
    } catch (error) {
      el("div", { class: "note", id: "page-error" }, app, "This browser cannot unpack the " +
        "page's memberships (it lacks DecompressionStream): " + error);
      throw error;
    }
    drawFrontPage(started, unpacked, links);
  }

  function drawFrontPage(started, unpacked, links) {
    const doc = data.document;
    const archive = doc.archive;
    const derived = data.derived;
    const net = data.network;
    // A member's membership (a typed array), or null when the results file holds none.
    const of = data.memberships.of;
    const membershipOf = (i) => (String(i) in of ? unpacked[of[String(i)]]
      : i === reportedIndex && "reported" in of ? unpacked[of.reported] : null);
    const sizeCache = new Map();
    // A member's community sizes, largest first, or null without its membership.
    function sizesOf(i) {
      const membership = membershipOf(i);
      if (!membership) return null;
      if (!sizeCache.has(i)) {
        const { sizes, order } = ranking(membership);
        sizeCache.set(i, order.map((c) => sizes[c]));
      }
      return sizeCache.get(i);
    }
    const objectives = doc.objectives;
    const args = doc.arguments || {};
    const reportedIndex = doc.reported ? doc.reported.index : null;
    const selected = new Set(((doc.selection || {}).indices) || []);
    const labels = net.labels;
    // A node's label: from the labels, or the whole numbers from labelsFrom on.
    const labelOf = (v) => (labels ? labels[v] : String(net.labelsFrom + v));
    const nodeName = (v) => labelOf(v) + " (node " + v + ")";
    // A run made through Python (the compiled module) carries the node labels and no results
    // text: its inputs are the keywords of commpare.run, not the binary's arguments.
    const pythonRun = !("resultsText" in doc) && !!net.documentLabels;
    const networkName = (args.networkFile || net.file || data.source ||
      (pythonRun ? "Python session" : "run")).split("/").pop();
    const selectionNames = { 0: "archive", 1: "max-modularity", 2: "max-distance" };
    const selectionName = (doc.selection || {}).rule || selectionNames[(doc.selection || {}).type];

    el("h1", {}, app, networkName + ": objectives " + objectives.first.id + " " +
      objectives.first.name + " and " + objectives.second.id + " " + objectives.second.name);
    el("div", { class: "note" }, app, "Hover a point for its figures, click it to draw its " +
      "partition, and click a second one with Shift (or Ctrl, Alt, Cmd) held to compare the two.");
    const options = doc.options || {};
    inputsTable(app, [
      ["network", networkText()],
      ["objectives", "first: " + objectives.first.id + " " + objectives.first.name +
        "; second: " + objectives.second.id + " " + objectives.second.name],
      pythonRun ? ["Python run", pythonCall()] : ["parameters", doc.arguments],
      ["options", pythonRun ? undefined : doc.options],
      ["environment", doc.environment && Object.keys(doc.environment).length ? doc.environment
        : undefined],
      ["seed", doc.seed],
      ["commpare version", doc.version],
      ["run", "generations run " + full(doc.generationsRun) + ", elapsed " + full(doc.elapsedMs) +
        " ms, average Pearson correlation of the objectives " + figure(doc.pearsonAverage),
      "average Pearson correlation " + full(doc.pearsonAverage)],
      ["selection", (pythonRun ? selectionName : "type " + full((doc.selection || {}).type) +
        ((doc.selection || {}).rule ? " (replaced by the rule " + doc.selection.rule + ")" : "")) +
        ((doc.selection || {}).note ? ", note: " + doc.selection.note : "") + ", selected: " +
        ([...selected].map((i) => "member " + i).join(", ") || "no member") +
        (doc.reported ? ", reported: member " + reportedIndex : "")],
      ["reported member", doc.reported ? Object.fromEntries(Object.entries(doc.reported)
        .filter(([key]) => key !== "membership")) : undefined],
      ["results file", data.source || undefined],
    ]);

    // Where the network came from, and what the run saw of it.
    function networkText() {
      const origin = net.file ? net.file + (net.origin ? " (" + net.origin + ")" : "")
        : net.origin || (args.networkFile ? args.networkFile + " (not found: give --network FILE)"
          : "not given");
      const shape = doc.network || {};
      return origin + ": " + full(net.nodeCount) + " nodes" + (shape.edgeCount !== undefined
        ? ", " + shape.edgeCount + " adjacency entries (each link counted from both ends)" : "") +
        (shape.weighted ? ", weighted (total weight " + figure(shape.totalWeight) + ")"
          : pythonRun ? ", unweighted" : "");
    }

    // What commpare.run was asked, as its keywords.
    function pythonCall() {
      const quote = (text) => JSON.stringify(text);
      const keywords = [
        ["objectives", "(" + objectives.first.id + ", " + objectives.second.id + ")"],
        ["archive_size", args.archiveSize], ["population", args.populationSize],
        ["generations", args.generationCount], ["crossover", args.crossoverRate],
        ["mutation", args.mutationRate], ["selection", selectionName && quote(selectionName)],
        ["search", options.search && quote(options.search)], ["seed", doc.seed],
        ["threads", options.threads], ["converge", options.converge],
        ["ground_truth", options.truth ? quote(options.truth) : undefined],
        ["reference", data.reference.length ? "(" + data.reference.length + " points)"
          : undefined]];
      return "run(graph, " + keywords.filter(([, v]) => v !== undefined && v !== null)
        .map(([k, v]) => k + "=" + v).join(", ") + ")";
    }

    const views = el("div", { class: "views" }, app);
    const frontPanel = el("div", { class: "panel", id: "front-view" }, views);
    const profile = Array.isArray(doc.profile) && doc.profile.length ? doc.profile : null;
    const profilePanel = profile ? el("div", { class: "panel", id: "profile-view" }, views) : null;
    const partitionPanel = el("div", { class: "panel", id: "partition-view" }, views);
    const comparePanel = el("div", { class: "panel", id: "compare-view" }, views);

    const state = { mode: "rescaled", primary: null, secondary: null };

    // -- the front
    el("h2", {}, frontPanel, "Front: " + archive.length + " archive members");
    const toolbar = el("div", { class: "toolbar" }, frontPanel);
    for (const mode of ["rescaled", "raw"]) {
      const label = el("label", {}, toolbar);
      const input = el("input", { type: "radio", name: "values", value: mode, id: "values-" + mode },
        label);
      if (mode === state.mode) input.checked = true;
      label.appendChild(document.createTextNode(" " + mode + " values"));
      input.addEventListener("change", () => { state.mode = mode; drawFront(); });
    }
    const W = 580, H = 440;
    const plot = svg("svg", { width: W, height: H, viewBox: `0 0 ${W} ${H}`, id: "front-plot" },
      frontPanel);
    const legend = el("div", { class: "legend" }, frontPanel);
    const note = el("div", { class: "note" }, frontPanel);

    const starPath = (() => {
      const points = [];
      for (let k = 0; k < 10; k++) {
        const r = k % 2 ? 4 : 10, a = (Math.PI / 5) * k - Math.PI / 2;
        points.push((r * Math.cos(a)).toFixed(2) + "," + (r * Math.sin(a)).toFixed(2));
      }
      return "M" + points.join("L") + "Z";
    })();

    function isDuplicate(i) {
      return derived[i].duplicateOf !== null && derived[i].duplicateOf !== undefined;
    }

    function markerAttributes(i) {
      const d = derived[i];
      let fill = "#1f77b4", stroke = "#1f77b4";
      if (d.dominated) fill = "#fff";
      if (d.duplicateOf !== null && d.duplicateOf !== undefined) { fill = "#bbb"; stroke = "#777"; }
      if (selected.has(i) && i !== reportedIndex) stroke = "#ff7f0e";
      if (i === reportedIndex) { fill = "#d62728"; stroke = "#000"; }
      return { fill, stroke, width: selected.has(i) && i !== reportedIndex ? 2.5 : 1.5 };
    }

    const pointNodes = [];
    const samePlace = new Map(); // "x,y" of the shown values -> the members there
    function drawFront() {
      while (plot.firstChild) plot.removeChild(plot.firstChild);
      const key = state.mode;
      const usable = archive.map((m) => m[key]).map((p) =>
        p && p[0] !== null && p[1] !== null ? p : null);
      const shown = usable.filter((p) => p);
      const refs = key === "rescaled" ? data.reference : [];
      const xs = shown.map((p) => p[0]).concat(refs.map((p) => p[0]));
      const ys = shown.map((p) => p[1]).concat(refs.map((p) => p[1]));
      const [sx, sy] = axes(plot, [66, 14, W - 86, H - 64], padded(xs), padded(ys),
        objectives.first.id + " " + objectives.first.name + " (" + key + ")",
        objectives.second.id + " " + objectives.second.name + " (" + key + ")");
      const refLayer = svg("g", { class: "reference" }, plot);
      for (const [x, y] of refs) {
        svg("path", { d: `M${sx(x) - 5},${sy(y) - 5}l10,10m0,-10l-10,10`, stroke: "#777",
          "stroke-width": 1.5, class: "reference-point" }, refLayer);
      }
      const layer = svg("g", { class: "members" }, plot);
      pointNodes.length = 0;
      samePlace.clear();
      usable.forEach((p, i) => {
        if (!p) return;
        const place = p[0] + "," + p[1];
        samePlace.set(place, (samePlace.get(place) || []).concat([i]));
      });
      // Duplicates below the members they repeat, the reported member on top.
      const layerOf = (i) => (i === reportedIndex ? 2 : isDuplicate(i) ? 0 : 1);
      const order = archive.map((_, i) => i).sort((a, b) => layerOf(a) - layerOf(b) || a - b);
      for (const i of order) {
        const p = usable[i];
        const { fill, stroke, width } = markerAttributes(i);
        const attributes = { "data-member": i, fill, stroke, "stroke-width": width,
          transform: p ? `translate(${sx(p[0]).toFixed(2)},${sy(p[1]).toFixed(2)})` : "",
          visibility: p ? "visible" : "hidden" };
        const dup = isDuplicate(i);
        const node = i === reportedIndex
          ? svg("path", Object.assign({ d: starPath }, attributes), layer)
          : svg("circle", Object.assign({ r: dup ? 3.5 : 5.5 }, attributes), layer);
        pointNodes[i] = node;
      }
      // The drawn and the compared member get a ring around their own marker, above every
      // point, so that the marker keeps its colours (selected, reported) underneath.
      ringLayer = svg("g", { class: "rings", "pointer-events": "none" }, plot);
      highlight();
      note.textContent = key === "raw" && data.reference.length
        ? "Reference points are in rescaled values: switch to rescaled values to see them." : "";
    }

    let ringLayer = null;
    const RINGS = [["primary", "drawn", "#000"], ["secondary", "compared", "#7b2cbf"]];
    function highlight() {
      pointNodes.forEach((node, i) => {
        node.classList.toggle("primary", i === state.primary);
        node.classList.toggle("secondary", i === state.secondary);
      });
      while (ringLayer && ringLayer.firstChild) ringLayer.removeChild(ringLayer.firstChild);
      for (const [which, name, stroke] of RINGS) {
        const i = state[which], node = pointNodes[i];
        if (i === null || !node || node.getAttribute("visibility") === "hidden") continue;
        svg("circle", { r: i === reportedIndex ? 13.5 : isDuplicate(i) ? 7 : 9, fill: "none",
          stroke, "stroke-width": 2.5, transform: node.getAttribute("transform"),
          class: "ring", "data-ring": name, "data-ring-member": i }, ringLayer);
      }
      for (const row of tableBody.children) {
        const i = Number(row.getAttribute("data-row"));
        row.classList.toggle("current", i === state.primary || i === state.secondary);
      }
    }

    function memberLines(i) {
      const m = archive[i], d = derived[i];
      const lines = ["member " + i + (i === reportedIndex ? " (reported)" : "") +
        (selected.has(i) ? " (selected)" : "")];
      lines.push(objectives.first.name + ": " + full(m.raw && m.raw[0]) + " raw, " +
        full(m.rescaled && m.rescaled[0]) + " rescaled");
      lines.push(objectives.second.name + ": " + full(m.raw && m.raw[1]) + " raw, " +
        full(m.rescaled && m.rescaled[1]) + " rescaled");
      lines.push("Q: " + full(m.Q));
      if ("NMI" in m) lines.push("NMI: " + full(m.NMI));
      if ("distance" in m) lines.push("distance: " + full(m.distance));
      if (i === reportedIndex && doc.reported.distance !== undefined) {
        lines.push("distance: " + full(doc.reported.distance));
      }
      lines.push("communities: " + full(m.communities));
      const sizes = sizesOf(i);
      lines.push(sizes ? "largest communities: " + sizes.slice(0, 8).join(", ") +
        (sizes.length > 8 ? ", ..." : "") : "community sizes: not in the JSON");
      const p = m[state.mode];
      const others = p ? (samePlace.get(p[0] + "," + p[1]) || []).filter((j) => j !== i) : [];
      if (others.length) {
        lines.push("same place: member" + (others.length > 1 ? "s " : " ") +
          others.slice(0, 12).join(", ") + (others.length > 12 ? ", ..." : "") +
          " (all in the table below)");
      }
      if (d.dominated) lines.push("dominated by another member");
      if (d.duplicateOf !== null && d.duplicateOf !== undefined) {
        lines.push("duplicate of member " + d.duplicateOf);
      }
      return lines;
    }

    plot.addEventListener("mouseover", (event) => {
      const target = event.target.closest("[data-member]");
      if (target) showTip(event, memberLines(Number(target.getAttribute("data-member"))));
    });
    plot.addEventListener("mousemove", (event) => {
      const target = event.target.closest("[data-member]");
      if (target) showTip(event, memberLines(Number(target.getAttribute("data-member"))));
      else hideTip();
    });
    plot.addEventListener("mouseleave", hideTip);
    plot.addEventListener("click", (event) => {
      const target = event.target.closest("[data-member]");
      if (!target) return;
      choose(Number(target.getAttribute("data-member")),
        event.shiftKey || event.ctrlKey || event.altKey || event.metaKey);
    });

    function choose(i, compare) {
      if (compare && state.primary !== null && i !== state.primary) {
        state.secondary = i;
      } else {
        state.primary = i;
        state.secondary = null;
        drawPartition();
      }
      drawCompare();
      highlight();
    }

    // legend
    const symbols = [
      ["circle", { r: 5.5, fill: "#1f77b4", stroke: "#1f77b4" }, "member"],
      ["circle", { r: 5.5, fill: "#fff", stroke: "#1f77b4", "stroke-width": 1.5 }, "dominated"],
      ["circle", { r: 3.5, fill: "#bbb", stroke: "#777" }, "duplicate"],
      ["circle", { r: 5.5, fill: "#1f77b4", stroke: "#ff7f0e", "stroke-width": 2.5 }, "selected"],
      ["path", { d: starPath, fill: "#d62728", stroke: "#000" }, "reported"],
      ["path", { d: "M-5,-5l10,10m0,-10l-10,10", stroke: "#777", "stroke-width": 1.5 },
        "reference point"],
      ["g", {}, "drawn", [["circle", { r: 3, fill: "#1f77b4" }],
        ["circle", { r: 6.5, fill: "none", stroke: "#000", "stroke-width": 1.8 }]]],
      ["g", {}, "compared", [["circle", { r: 3, fill: "#1f77b4" }],
        ["circle", { r: 6.5, fill: "none", stroke: "#7b2cbf", "stroke-width": 1.8 }]]],
    ];
    for (const [tag, attributes, text, parts] of symbols) {
      const item = el("span", {}, legend);
      const icon = svg("svg", { width: 16, height: 16, viewBox: "-8 -8 16 16" }, item);
      const symbol = svg(tag, attributes, icon);
      for (const [partTag, partAttributes] of parts || []) svg(partTag, partAttributes, symbol);
      item.appendChild(document.createTextNode(" " + text));
    }
    el("div", { class: "note" }, frontPanel, data.flags === "json"
      ? "Dominated and duplicate members as the results file marks them."
      : "Dominated (another member no worse in both raw values and better in one, or an " +
        "earlier member of equal values and another partition) and duplicate " +
        "members (an earlier member's values and, where known, partition) computed from the " +
        "results file.");

    if (profile) drawProfile();

    // -- the resolution profile: community count against gamma, one step per member of the
    // envelope of the lines Q_gamma = I - gamma S
    function drawProfile() {
      el("h2", {}, profilePanel, "Resolution profile: " + profile.length + " members");
      const PW = 580, PH = 340;
      const picture = svg("svg", { width: PW, height: PH, viewBox: `0 0 ${PW} ${PH}`,
        id: "profile-plot" }, profilePanel);
      const finite = [];
      for (const e of profile) {
        for (const g of [e.gammaLow, e.gammaHigh, e.gammaHat]) {
          if (typeof g === "number" && g > 0 && isFinite(g)) finite.push(g);
        }
      }
      // log10 of gamma, from at most 0.01 to at least 100, whole decades
      const lo = Math.floor(Math.log10(smallest(finite, 0.01)));
      const hi = Math.ceil(Math.log10(largest(finite, 100)));
      const counts = profile.map((e) => e.communities);
      const bottom = PH - 70;  // the plot area's lower edge
      const decades = [];
      for (let d = lo; d <= hi; d++) {
        decades.push([d, d >= -3 && d <= 3 ? String(Math.pow(10, d)) : "1e" + d]);
      }
      // Counts on a log scale too when they span more than a factor of 30.
      const most = largest(counts), least = Math.max(1, smallest(counts));
      const logCounts = most / least > 30;
      const countTicks = [];
      for (let p = 1; logCounts && p <= most; p *= 10) {
        for (const m of [1, 2, 5]) {
          if (p * m <= most * 1.5) countTicks.push([Math.log10(p * m), String(p * m)]);
        }
      }
      const [sx, syAxis] = axes(picture, [66, 14, PW - 86, bottom - 14], [lo, hi],
        logCounts ? [-0.05, Math.log10(most) * 1.05] : padded(counts.concat([0])),
        "resolution gamma (log scale)", logCounts ? "communities (log scale)" : "communities",
        true, logCounts ? { x: decades, y: countTicks } : { x: decades });
      const sy = logCounts ? (c) => syAxis(Math.log10(Math.max(1, c))) : syAxis;
      const at = (g) => sx(g > 0 ? Math.min(hi, Math.max(lo, Math.log10(g))) : lo);
      svg("line", { x1: sx(0), x2: sx(0), y1: 14, y2: bottom, stroke: "#999",
        "stroke-dasharray": "4 3", class: "gamma-one" }, picture);
      const steps = svg("g", { class: "steps" }, picture);
      let path = "";
      profile.forEach((e, k) => {
        const x1 = at(e.gammaLow), x2 = e.gammaHigh === null ? sx(hi) : at(e.gammaHigh);
        path += (k ? "L" : "M") + x1.toFixed(2) + "," + sy(e.communities).toFixed(2) +
          "L" + x2.toFixed(2) + "," + sy(e.communities).toFixed(2);
      });
      svg("path", { d: path, fill: "none", stroke: "#1f77b4", "stroke-width": 1.5 }, steps);
      const layer = svg("g", { class: "profile-members" }, picture);
      profile.forEach((e) => {
        const x1 = at(e.gammaLow), x2 = e.gammaHigh === null ? sx(hi) : at(e.gammaHigh);
        const y = sy(e.communities);
        const group = svg("g", { "data-profile-member": e.member, class: e.stable ? "stable" : "" },
          layer);
        // a band to click, at least 12 pixels wide however narrow the step (centred on it), the
        // step itself, and the member's estimate
        const band = Math.max(12, x2 - x1);
        svg("rect", { x: (x1 + x2) / 2 - band / 2, y: y - 7, width: band, height: 14,
          fill: "transparent", class: "step-band" }, group);
        svg("line", { x1, x2, y1: y, y2: y, stroke: e.stable ? "#2ca02c" : "#1f77b4",
          "stroke-width": e.stable ? 5 : 3 }, group);
        if (typeof e.gammaHat === "number") {
          svg("circle", { cx: at(e.gammaHat), cy: y, r: 4.5, fill: e.stable ? "#2ca02c" : "#fff",
            stroke: e.stable ? "#1b6e1b" : "#888", "stroke-width": 1.5,
            class: e.stable ? "stable-mark" : "estimate" }, group);
        }
        if (e.member === reportedIndex) {
          svg("path", { d: starPath, fill: "#d62728", stroke: "#000",
            transform: `translate(${((x1 + x2) / 2).toFixed(2)},${(y - 14).toFixed(2)})` }, group);
        }
      });
      const profileLines = (i) => {
        const e = profile.find((p) => p.member === i);
        return ["gamma from " + full(e.gammaLow) + " to " + (e.gammaHigh === null ? "infinity"
          : full(e.gammaHigh)), "gamma-hat: " + (e.gammaHat === null ? "none" : full(e.gammaHat)) +
          (e.stable ? " (stable: inside its range)" : " (not stable)")].concat(memberLines(i));
      };
      picture.addEventListener("mousemove", (event) => {
        const target = event.target.closest("[data-profile-member]");
        if (target) showTip(event, profileLines(Number(target.getAttribute("data-profile-member"))));
        else hideTip();
      });
      picture.addEventListener("mouseleave", hideTip);
      picture.addEventListener("click", (event) => {
        const target = event.target.closest("[data-profile-member]");
        if (!target) return;
        choose(Number(target.getAttribute("data-profile-member")),
          event.shiftKey || event.ctrlKey || event.altKey || event.metaKey);
      });
      const key = el("div", { class: "legend" }, profilePanel);
      for (const [attributes, text] of [
        [{ r: 4.5, fill: "#2ca02c", stroke: "#1b6e1b" }, "stable: gamma-hat inside the range"],
        [{ r: 4.5, fill: "#fff", stroke: "#888" }, "gamma-hat outside the range"]]) {
        const item = el("span", {}, key);
        svg("circle", attributes, svg("svg", { width: 16, height: 16, viewBox: "-8 -8 16 16" }, item));
        item.appendChild(document.createTextNode(" " + text));
      }
      const stable = profile.filter((e) => e.stable).map((e) => e.member);
      el("div", { class: "note" }, profilePanel, "Each step is the member with the highest " +
        "Q_gamma = I - gamma S over its range of gamma (the dashed line is gamma = 1, modularity). " +
        "Stable: " + (stable.length ? stable.map((i) => "member " + i).join(", ") : "no member") +
        ". Click a step, or a member below, to draw it.");
      // Every step by name, for steps too narrow to find on the plot.
      const list = el("div", { class: "profile-list", id: "profile-list" }, profilePanel);
      profile.forEach((e) => {
        const item = el("a", { href: "#", "data-profile-link": e.member }, list,
          "member " + e.member + " (" + e.communities + " communities" +
          (e.stable ? ", stable" : "") + ")");
        item.addEventListener("click", (event) => {
          event.preventDefault();
          choose(e.member, event.shiftKey || event.ctrlKey || event.altKey || event.metaKey);
        });
      });
    }

    // -- the partition
    el("h2", { id: "partition-title" }, partitionPanel, "Partition");
    const partitionInfo = el("div", { class: "figure", id: "partition-info" }, partitionPanel);
    const download = el("a", { id: "download-membership", class: "download", href: "#" },
      partitionPanel);
    download.addEventListener("click", (event) => {
      event.preventDefault();
      saveMembership(state.primary);
    });
    const partitionBody = el("div", {}, partitionPanel);

    // A member's membership as a file of "node<TAB>community" lines, nodes by their labels.
    function membershipText(i) {
      const membership = membershipOf(i);
      const lines = ["node\tcommunity"];
      for (let v = 0; v < membership.length; v++) {
        lines.push(labelOf(v).replace(/[\t\r\n]/g, " ") + "\t" + membership[v]);
      }
      return lines.join("\n") + "\n";
    }
    function saveMembership(i) {
      const url = URL.createObjectURL(new Blob([membershipText(i)],
        { type: "text/tab-separated-values" }));
      const stem = networkName.replace(/[^A-Za-z0-9._-]+/g, "_") + "_" + objectives.first.id +
        "_" + objectives.second.id;
      const link = el("a", { href: url, download: stem + "_member" + i + "_communities.tsv" },
        document.body);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(url), 60000);
    }
    let nodeCircles = null;
    let drawnMembership = null;
    if (net.drawn) {
      const n = net.nodeCount, edges = net.edges;
      // Laid out in Python when it had a layout library, else here.
      const layout = net.layout || forceLayout(n, edges, null);
      const size = 560;
      const picture = svg("svg", { width: size, height: size, viewBox: "0 0 1000 1000",
        id: "network-plot" }, partitionBody);
      const segments = [];
      for (let e = 0; e < edges.length; e += 2) {
        const u = edges[e], v = edges[e + 1];
        segments.push("M" + layout[2 * u] + " " + layout[2 * u + 1] + "L" + layout[2 * v] + " " +
          layout[2 * v + 1]);
      }
      svg("path", { d: segments.join(""), stroke: "#bbb", "stroke-opacity": n > 500 ? 0.35 : 0.8,
        "stroke-width": n > 500 ? 0.8 : 2, fill: "none" }, picture);
      const radius = n <= 60 ? 14 : n <= 300 ? 9 : n <= 1000 ? 6 : 4;
      const layer = svg("g", { stroke: "#333", "stroke-width": n > 1000 ? 0.3 : 1 }, picture);
      nodeCircles = [];
      for (let v = 0; v < n; v++) {
        nodeCircles.push(svg("circle", { cx: layout[2 * v], cy: layout[2 * v + 1], r: radius,
          fill: "#ccc", "data-node": v }, layer));
      }
      picture.addEventListener("mousemove", (event) => {
        const target = event.target.closest("[data-node]");
        if (!target) { hideTip(); return; }
        const v = Number(target.getAttribute("data-node"));
        const lines = [nodeName(v)];
        for (const [which, i] of [["drawn", state.primary], ["compared", state.secondary]]) {
          const membership = i === null ? null : membershipOf(i);
          if (membership) lines.push("member " + i + " (" + which + "): community " + membership[v]);
        }
        showTip(event, lines);
      });
      picture.addEventListener("mouseleave", hideTip);
    } else {
      el("div", { class: "note", id: "drawn-note" }, partitionPanel, net.edgeCount === null
        ? "The network file was not found (give --network FILE): community sizes only."
        : "The network has " + net.nodeCount + " nodes, more than the " + data.drawnNodes +
          " drawn one by one: a member's communities are drawn as nodes instead (its " +
          data.drawnCommunities + " largest at most), with its community sizes and the " +
          "links between its largest communities.");
    }

    function drawPartition() {
      const i = state.primary;
      const m = archive[i];
      const membership = membershipOf(i);
      document.getElementById("partition-title").textContent = "Partition of member " + i;
      download.style.display = membership ? "" : "none";
      download.textContent = "Download member " + i + "'s communities (node, community)";
      partitionInfo.textContent = full(m.communities) + " communities, Q " + figure(m.Q) +
        ("NMI" in m ? ", NMI " + figure(m.NMI) : "");
      partitionInfo.title = "Q " + full(m.Q) + ("NMI" in m ? ", NMI " + full(m.NMI) : "");
      if (net.drawn) {
        if (!membership) {
          nodeCircles.forEach((c) => c.setAttribute("fill", "#ccc"));
          partitionInfo.textContent += ". The results file holds no membership for this member " +
            "(selection type 0 lists every member's; type 1 the selected ones'; type 2 the " +
            "reported one's).";
          drawnMembership = null;
          return;
        }
        const { rank } = ranking(membership);
        for (let v = 0; v < nodeCircles.length; v++) {
          nodeCircles[v].setAttribute("fill", colour(rank[membership[v]]));
        }
        drawnMembership = membership;
        return;
      }
      while (partitionBody.firstChild) partitionBody.removeChild(partitionBody.firstChild);
      if (!membership) {
        partitionInfo.textContent += ". The results file holds no membership for this member.";
        return;
      }
      const ranked = ranking(membership);
      if (links) communityGraph(partitionBody, i, membership, ranked);
      histogram(partitionBody, sizesOf(i));
      if (links) linkMatrix(partitionBody, linkCounts(membership, ranked), ranked.sizes);
    }

    // Links between the `top` largest communities of a membership: { communities (largest
    // first), links: top x top counts (a link inside a community on the diagonal) }.
    function linkCounts(membership, ranked) {
      const k = Math.min(MATRIX_COMMUNITIES, ranked.order.length);
      const counts = Array.from({ length: k }, () => new Array(k).fill(0));
      for (let e = 0; e < links.length; e += 2) {
        const a = ranked.rank[membership[links[e]]], b = ranked.rank[membership[links[e + 1]]];
        if (a < k && b < k) {
          counts[a][b]++;
          if (a !== b) counts[b][a]++;
        }
      }
      return { communities: ranked.order.slice(0, k), links: counts };
    }

    // A large network at the scale a screen shows: the member's largest communities as nodes
    // (area by size, coloured as the nodes of a small network are), joined by the links
    // between them (width by count), laid out by force.
    function communityGraph(parent, i, membership, ranked) {
      const k = Math.min(data.drawnCommunities, ranked.order.length);
      const inside = new Float64Array(k), between = new Map();
      let covered = 0;
      for (let r = 0; r < k; r++) covered += ranked.sizes[ranked.order[r]];
      for (let e = 0; e < links.length; e += 2) {
        const a = ranked.rank[membership[links[e]]], b = ranked.rank[membership[links[e + 1]]];
        if (a >= k || b >= k) continue;
        if (a === b) { inside[a]++; continue; }
        const key = a < b ? a * k + b : b * k + a;
        between.set(key, (between.get(key) || 0) + 1);
      }
      const keys = [...between.keys()].sort((x, y) => x - y);
      const pairs = new Int32Array(2 * keys.length), weights = new Float64Array(keys.length);
      keys.forEach((key, e) => {
        pairs[2 * e] = Math.floor(key / k); pairs[2 * e + 1] = key % k;
        weights[e] = between.get(key);
      });
      const layout = forceLayout(k, pairs, weights);
      el("div", { class: "note", id: "community-graph-note" }, parent, "Drawn: the " +
        (k < ranked.order.length ? k + " largest of the " + ranked.order.length : k) +
        " communities of member " + i + " as nodes (area by size; " + covered + " of the " +
        net.nodeCount + " nodes), joined by the " + keys.length + " pairs of them that links " +
        "join (width by the number of links).");
      const picture = svg("svg", { width: 560, height: 560, viewBox: "0 0 1000 1000",
        id: "community-graph" }, parent);
      let most = 1;
      for (const w of weights) if (w > most) most = w;
      const lines = svg("g", { stroke: "#999", "stroke-opacity": 0.5 }, picture);
      keys.forEach((key, e) => {
        const a = pairs[2 * e], b = pairs[2 * e + 1];
        svg("line", { x1: layout[2 * a], y1: layout[2 * a + 1], x2: layout[2 * b],
          y2: layout[2 * b + 1], "stroke-width": (0.5 + 5 * Math.log1p(weights[e]) /
          Math.log1p(most)).toFixed(2) }, lines);
      });
      const biggest = ranked.sizes[ranked.order[0]] || 1;
      const layer = svg("g", { stroke: "#333", "stroke-width": 0.8 }, picture);
      for (let r = 0; r < k; r++) {
        const c = ranked.order[r];
        svg("circle", { cx: layout[2 * r], cy: layout[2 * r + 1],
          r: (3 + 30 * Math.sqrt(ranked.sizes[c] / biggest)).toFixed(2), fill: colour(r),
          "data-community": c }, layer);
      }
      picture.addEventListener("mousemove", (event) => {
        const target = event.target.closest("[data-community]");
        if (!target) { hideTip(); return; }
        const c = Number(target.getAttribute("data-community")), r = ranked.rank[c];
        let out = 0;
        for (const [key, count] of between) {
          if (Math.floor(key / k) === r || key % k === r) out += count;
        }
        showTip(event, ["community " + c + " of member " + i + ": " + ranked.sizes[c] +
          " nodes", inside[r] + " links inside, " + out + " to the other communities drawn"]);
      });
      picture.addEventListener("mouseleave", hideTip);
    }

    function histogram(parent, sizes) {
      el("div", { class: "note" }, parent, "Community sizes (" + sizes.length + " communities)");
      const biggest = sizes[0];
      const bins = [];
      if (biggest <= 40) {
        for (let s = 1; s <= biggest; s++) bins.push([s, s]);
      } else {
        for (let low = 1; low <= biggest; low *= 2) bins.push([low, Math.min(2 * low - 1, biggest)]);
      }
      const counts = bins.map(([low, high]) => sizes.filter((s) => s >= low && s <= high).length);
      const picture = svg("svg", { width: 560, height: 256, id: "size-histogram" }, parent);
      const [sx, sy] = axes(picture, [60, 10, 480, 180], [0, bins.length],
        [0, largest(counts) * 1.05], "community size", "communities", true);
      const every = Math.ceil(bins.length / 16);
      bins.forEach(([low, high], b) => {
        if (b % every === 0) {
          svg("text", { x: (sx(b) + sx(b + 1)) / 2, y: 206, "text-anchor": "middle",
            "font-size": 11, fill: "#444" }, picture, low === high ? String(low) : low + "-" + high);
        }
        const bar = svg("rect", { x: sx(b) + 1, width: Math.max(1, sx(b + 1) - sx(b) - 2),
          y: sy(counts[b]), height: sy(0) - sy(counts[b]), fill: "#1f77b4", "data-bin": b },
        picture);
        bar.addEventListener("mousemove", (event) => showTip(event, [(low === high ? "size " + low
          : "sizes " + low + " to " + high) + ": " + counts[b] + " communities"]));
        bar.addEventListener("mouseleave", hideTip);
      });
    }

    function linkMatrix(parent, matrix, sizes) {
      const k = matrix.communities.length;
      el("div", { class: "note" }, parent, "Links between the " + k + " largest communities " +
        "(diagonal: links inside a community)");
      const cell = Math.floor(400 / Math.max(k, 1));
      const picture = svg("svg", { width: 150 + cell * k, height: 50 + cell * k,
        id: "link-matrix" }, parent);
      const most = largest(matrix.links.flat(), 1);
      const shade = (count) => sequential(Math.log1p(count) / Math.log1p(most));
      colourKey(picture, 50 + cell * k + 18, 40, cell * k - 1, most, shade);
      matrix.communities.forEach((c, r) => {
        svg("text", { x: 46, y: 40 + r * cell + cell / 2 + 4, "text-anchor": "end",
          "font-size": 10, fill: "#444" }, picture, "c" + c);
        const x = 50 + r * cell + cell / 2;
        svg("text", { x, y: 34, "text-anchor": "start", "font-size": 10, fill: "#444",
          transform: `rotate(-60 ${x} 34)` }, picture, "c" + c);
      });
      matrix.links.forEach((row, a) => row.forEach((count, b) => {
        const rect = svg("rect", { x: 50 + b * cell, y: 40 + a * cell, width: cell - 1,
          height: cell - 1, fill: shade(count),
          "data-link": a + "_" + b, "data-count": count }, picture);
        const ca = matrix.communities[a], cb = matrix.communities[b];
        rect.addEventListener("mousemove", (event) => showTip(event, ["community " + ca + " (" +
          sizes[ca] + " nodes) and community " + cb + " (" + sizes[cb] + " nodes): " + count +
          " links"]));
        rect.addEventListener("mouseleave", hideTip);
      }));
    }

    // The link matrix's colour key: a bar from no link (bottom) to the most links of a cell
    // (top) on the matrix's log scale, with its counts.
    function colourKey(picture, x, y, height, most, shade) {
      const key = svg("g", { id: "link-legend", "data-most": most }, picture);
      const stripes = 40;
      for (let s = 0; s < stripes; s++) {
        const count = Math.expm1(((stripes - 1 - s) / (stripes - 1)) * Math.log1p(most));
        svg("rect", { x, y: y + (s * height) / stripes, width: 14, height: height / stripes + 0.5,
          fill: shade(count) }, key);
      }
      svg("rect", { x, y, width: 14, height, fill: "none", stroke: "#999" }, key);
      const ticks = [...new Set([0, 0.25, 0.5, 0.75, 1].map((t) =>
        Math.round(Math.expm1(t * Math.log1p(most)))))];
      for (const count of ticks) {
        const at = y + height * (1 - Math.log1p(count) / Math.log1p(most));
        svg("line", { x1: x + 14, x2: x + 18, y1: at, y2: at, stroke: "#999" }, key);
        svg("text", { x: x + 21, y: at + 4, "font-size": 10, fill: "#444", "data-count": count },
          key, String(count));
      }
      svg("text", { x: x + 7, y: y - 8, "text-anchor": "middle", "font-size": 10, fill: "#444" },
        key, "links");
    }

    // -- the comparison
    el("h2", {}, comparePanel, "Comparison");
    const compareBody = el("div", { id: "compare-body" }, comparePanel);
    function drawCompare() {
      while (compareBody.firstChild) compareBody.removeChild(compareBody.firstChild);
      const a = state.primary, b = state.secondary;
      if (b === null) {
        el("div", { class: "note" }, compareBody, "Shift-click (or Ctrl-, Alt-, Cmd-click) a second " +
          "member to compare it with member " + a + ".");
        return;
      }
      const ma = membershipOf(a), mb = membershipOf(b);
      if (!ma || !mb) {
        el("div", { class: "note" }, compareBody, "The results file holds no membership for member " +
          (!ma ? a : b) + ": the two cannot be compared.");
        return;
      }
      const result = nmi(ma, mb);
      el("div", { class: "figure", id: "compare-nmi", title: full(result.value) }, compareBody,
        "NMI between member " + a + " and member " + b + ": " + figure(result.value));
      const ra = ranking(ma), rb = ranking(mb);
      const rows = ra.order.slice(0, 12), columns = rb.order.slice(0, 12);
      const moreRows = ra.order.length > rows.length, moreColumns = rb.order.length > columns.length;
      el("div", { class: "note" }, compareBody, "Nodes shared by the communities of member " + a +
        " (rows) and of member " + b + " (columns), largest communities first");
      const scroll = el("div", { class: "scroll" }, compareBody);
      const table = el("table", { class: "data", id: "overlap-table" }, scroll);
      const head = el("tr", {}, el("thead", {}, table));
      el("th", {}, head, a + " \\ " + b);
      for (const j of columns) el("th", {}, head, "c" + j + " (" + rb.sizes[j] + ")");
      if (moreColumns) el("th", {}, head, "others");
      const body = el("tbody", {}, table);
      // One pass over the overlaps: the 12 largest communities of each member, the rest as
      // "others" (row or column 12).
      const place = (rank) => Math.min(rank, 12);
      const cells = Array.from({ length: 13 }, () => new Array(13).fill(0));
      const totals = new Array(13).fill(0);
      for (const [key, count] of result.overlap) {
        const i = Math.floor(key / result.kb), j = key % result.kb;
        cells[place(ra.rank[i])][place(rb.rank[j])] += count;
      }
      for (const c of ra.order) totals[place(ra.rank[c])] += ra.sizes[c];
      const rowCount = rows.length + (moreRows ? 1 : 0);
      const columnPlaces = columns.map((_, k) => k).concat(moreColumns ? [12] : []);
      for (let r = 0; r < rowCount; r++) {
        const at = r < rows.length ? r : 12;
        const row = el("tr", {}, body);
        el("th", {}, row, r < rows.length ? "c" + rows[r] + " (" + ra.sizes[rows[r]] + ")"
          : "others");
        for (const k of columnPlaces) {
          const count = cells[at][k], total = totals[at];
          const td = el("td", {}, row, count ? String(count) : "");
          if (count) td.style.background = sequential(0.65 * count / total);
          if (count / total > 0.5) td.style.color = "#fff";
        }
      }
    }

    // -- every member in a table
    const details = el("details", { open: "" }, app);
    el("summary", {}, details, "All members, as the results file gives them");
    const scroll = el("div", { class: "scroll" }, details);
    const table = el("table", { class: "data", id: "member-table" }, scroll);
    const keys = ["index", "raw", "rescaled", "Q", "NMI", "communities", "distance"].filter(
      (key) => archive.some((m) => key in m));
    for (const m of archive) for (const key of Object.keys(m)) {
      if (key !== "membership" && !keys.includes(key)) keys.push(key);
    }
    const head = el("tr", {}, el("thead", {}, table));
    for (const key of keys) el("th", {}, head, key);
    if (data.flags !== "json") { el("th", {}, head, "dominated"); el("th", {}, head, "duplicateOf"); }
    el("th", {}, head, "largest community sizes");
    const tableBody = el("tbody", {}, table);
    archive.forEach((m, i) => {
      const row = el("tr", { "data-row": i }, tableBody);
      for (const key of keys) {
        const value = m[key];
        el("td", { title: Array.isArray(value) ? value.map(full).join(", ") : full(value) }, row,
          Array.isArray(value) ? value.map(figure).join(", ") : figure(value));
      }
      if (data.flags !== "json") {
        el("td", {}, row, derived[i].dominated ? "yes" : "");
        el("td", {}, row, derived[i].duplicateOf === null ? "" : String(derived[i].duplicateOf));
      }
      const sizes = sizesOf(i);
      el("td", {}, row, sizes ? sizes.slice(0, 5).join(", ") : "");
      row.addEventListener("click", (event) => choose(i, event.shiftKey || event.ctrlKey ||
        event.altKey || event.metaKey));
    });

    drawFront();
    const first = [reportedIndex, ...selected, ...archive.keys()].find((i) => i !== null &&
      i !== undefined && archive[i] && membershipOf(i));
    if (archive.length) choose(first !== undefined ? first : 0, false);
    else partitionInfo.textContent = "The archive is empty.";
    markReady(started);
    window.explorer = { state, choose, nmi, membershipText };
  }

  // ---- the sweep page --------------------------------------------------------------------

  function sweepPage() {
    const started = performance.now();
    const runs = data.runs, inputs = data.inputs;
    const objectives = data.objectives;
    const nameOf = new Map(objectives.map((o) => [o.id, o.name]));
    el("h1", {}, app, "Sweep: " + inputs.results.split("/").pop());
    el("div", { class: "note" }, app, "Hover a cell for its mean correlation and click it to " +
      "list its runs; hover a point of the distributions for its run.");
    const pairsRun = [...new Set(runs.map((r) => r.pair))];
    inputsTable(app, [
      ["results folder", inputs.results],
      ["networks", data.networks.join(", ")],
      ["objectives", objectives.map((o) => o.id + " " + o.name).join(", ")],
      ["pairs run", pairsRun.length + ": " + pairsRun.join(", ")],
      ["runs", runs.length + " (repetitions " + largest(runs.map((r) => r.repetition), 0) +
        "; each run's seed is in its row)"],
      ["parameters (first run)", inputs.arguments],
      ["options (first run)", inputs.options],
      ["commpare version", inputs.version],
    ]);
    const views = el("div", { class: "views" }, app);
    const heatPanel = el("div", { class: "panel", id: "heatmap-view" }, views);
    const runsPanel = el("div", { class: "panel", id: "runs-view" }, views);

    // -- heatmap of mean Pearson by unordered pair
    el("h2", {}, heatPanel, "Mean Pearson correlation of the two objectives");
    const sums = new Map();
    for (const r of runs) {
      const key = Math.min(r.first, r.second) + "_" + Math.max(r.first, r.second);
      const entry = sums.get(key) || { total: 0, count: 0, runs: 0 };
      entry.runs++;
      if (r.pearson !== null) { entry.total += r.pearson; entry.count++; }
      sums.set(key, entry);
    }
    const ids = objectives.map((o) => o.id);
    const cell = 34, left = 200, top = 10;
    const size = ids.length * cell;
    const heat = svg("svg", { width: left + size + 70, height: top + size + 160, id: "heatmap" },
      heatPanel);
    const defs = svg("defs", {}, heat);
    const pattern = svg("pattern", { id: "not-run", width: 6, height: 6,
      patternUnits: "userSpaceOnUse", patternTransform: "rotate(45)" }, defs);
    svg("rect", { width: 6, height: 6, fill: "#fff" }, pattern);
    svg("line", { x1: 0, y1: 0, x2: 0, y2: 6, stroke: "#ccc", "stroke-width": 2 }, pattern);
    const cellNodes = [];
    ids.forEach((a, row) => ids.forEach((b, column) => {
      const key = Math.min(a, b) + "_" + Math.max(a, b);
      const entry = sums.get(key);
      const mean = entry && entry.count ? entry.total / entry.count : null;
      const x = left + column * cell, y = top + row * cell;
      const attributes = { x, y, width: cell - 1, height: cell - 1 };
      if (a === b) {
        svg("rect", Object.assign(attributes, { fill: "#eee" }), heat);
        return;
      }
      const rect = svg("rect", Object.assign(attributes, { "data-cell": a + "_" + b,
        fill: mean === null ? "url(#not-run)" : diverging(mean) }), heat);
      cellNodes.push(rect);
      if (mean !== null) {
        svg("text", { x: x + cell / 2, y: y + cell / 2 + 4, "text-anchor": "middle",
          "font-size": 10, "pointer-events": "none", fill: Math.abs(mean) > 0.6 ? "#fff" : "#000" },
        heat, mean.toFixed(2));
      }
      const lines = [a + " " + nameOf.get(a) + " and " + b + " " + nameOf.get(b),
        mean === null ? (entry ? "no correlation in " + entry.runs + " runs" : "not run")
          : "mean Pearson " + full(mean) + " over " + entry.count + " runs"];
      rect.addEventListener("mousemove", (event) => showTip(event, lines));
      rect.addEventListener("mouseleave", hideTip);
      rect.addEventListener("click", () => {
        cellNodes.forEach((node) => node.classList.toggle("chosen", node === rect));
        listRuns(a, b);
      });
    }));
    ids.forEach((id, k) => {
      svg("text", { x: left - 6, y: top + k * cell + cell / 2 + 4, "text-anchor": "end",
        "font-size": 11 }, heat, id + " " + nameOf.get(id));
      const x = left + k * cell + cell / 2, y = top + size + 6;
      svg("text", { x, y, "text-anchor": "end", "font-size": 11,
        transform: `rotate(-60 ${x} ${y})` }, heat, id + " " + nameOf.get(id));
    });
    for (let s = 0; s <= 20; s++) {
      const v = 1 - s / 10;
      svg("rect", { x: left + size + 20, y: top + (s * size) / 21, width: 14,
        height: size / 21 + 0.5, fill: diverging(v) }, heat);
      if (s % 5 === 0) {
        svg("text", { x: left + size + 38, y: top + (s * size) / 21 + 10, "font-size": 10 }, heat,
          v.toFixed(1));
      }
    }

    // -- runs of a cell
    el("h2", { id: "runs-title" }, runsPanel, "Runs");
    const runsBody = el("div", { id: "runs-body" }, runsPanel);
    el("div", { class: "note" }, runsBody, "Click a cell of the heatmap to list its runs.");
    const columns = Object.keys(runs[0] || {}).filter((key) => key !== "page");
    function listRuns(a, b) {
      const chosen = runs.filter((r) => (r.first === a && r.second === b) ||
        (r.first === b && r.second === a));
      document.getElementById("runs-title").textContent = "Runs of objectives " + a + " " +
        nameOf.get(a) + " and " + b + " " + nameOf.get(b) + ": " + chosen.length;
      while (runsBody.firstChild) runsBody.removeChild(runsBody.firstChild);
      if (!chosen.length) {
        el("div", { class: "note" }, runsBody, "The sweep did not run this pair.");
        return;
      }
      const scroll = el("div", { class: "scroll" }, runsBody);
      const table = el("table", { class: "data", id: "runs-table" }, scroll);
      const head = el("tr", {}, el("thead", {}, table));
      for (const key of columns) el("th", {}, head, key);
      el("th", {}, head, "page");
      const body = el("tbody", {}, table);
      for (const r of chosen) {
        const row = el("tr", { "data-run": runs.indexOf(r) }, body);
        for (const key of columns) figureElement("td", row, r[key]);
        const td = el("td", {}, row);
        if (r.page) el("a", { href: r.page }, td, "explore");
        else td.textContent = "-";
      }
      if (!chosen.some((r) => r.page)) {
        el("div", { class: "note" }, runsBody, "No run pages yet: `python3 -m commpare explore " +
          "RESULTS_DIR --run-pages` writes them.");
      }
    }

    // -- NMI distributions, one figure per network
    const distributions = el("div", { class: "panel", id: "nmi-view" }, app);
    distributions.style.marginTop = "16px";
    el("h2", {}, distributions, "NMI of the reported member over repetitions, per objective pair");
    const summary = new Map(data.pairs.map((p) => [p.network + "/" + p.pair, p]));
    for (const network of data.networks) {
      const mine = runs.filter((r) => r.network === network);
      const pairs = [...new Set(mine.map((r) => r.pair))];
      if (!mine.some((r) => r.nmi !== null)) {
        const holder = el("div", { class: "distribution" }, distributions);
        el("div", { class: "figure" }, holder, network);
        el("div", { class: "note" }, holder, "No NMI for " + network +
          " (its measure type computes none).");
        continue;
      }
      const width = Math.max(420, 80 + pairs.length * 46);
      const holder = el("div", { class: "distribution" }, distributions);
      el("div", { class: "figure" }, holder, network);
      const picture = svg("svg", { width, height: 310, "data-network": network }, holder);
      const [sx, sy] = axes(picture, [60, 10, width - 80, 220], [0, pairs.length], [0, 1],
        "objective pair (first_second)", "NMI", true);
      pairs.forEach((pair, k) => {
        const values = mine.filter((r) => r.pair === pair && r.nmi !== null);
        const sorted = values.map((r) => r.nmi).sort((x, y) => x - y);
        const centre = sx(k + 0.5), half = Math.min(14, (sx(1) - sx(0)) * 0.3);
        if (sorted.length) {
          const [q1, median, q3] = [0.25, 0.5, 0.75].map((q) => quantile(sorted, q));
          svg("line", { x1: centre, x2: centre, y1: sy(sorted[0]), y2: sy(sorted[sorted.length - 1]),
            stroke: "#666" }, picture);
          svg("rect", { x: centre - half, width: 2 * half, y: sy(q3),
            height: Math.max(1, sy(q1) - sy(q3)), fill: "#dbe9f6", stroke: "#4a7fb0" }, picture);
          svg("line", { x1: centre - half, x2: centre + half, y1: sy(median), y2: sy(median),
            stroke: "#d62728", "stroke-width": 2 }, picture);
        }
        values.forEach((r, position) => {
          const offset = values.length > 1 ? (position / (values.length - 1) - 0.5) * half : 0;
          const dot = svg("circle", { cx: centre + offset, cy: sy(r.nmi), r: 3.5, fill: "#222",
            "fill-opacity": 0.7, "data-run": runs.indexOf(r) }, picture);
          dot.addEventListener("mousemove", (event) => showTip(event, [network + ", pair " + pair +
            ", repetition " + r.repetition, "NMI " + full(r.nmi), "seed " + full(r.seed),
            "Q " + full(r.q), "communities " + full(r.communities)]));
          dot.addEventListener("mouseleave", hideTip);
        });
        const mean = summary.get(network + "/" + pair);
        const label = svg("text", { x: centre, y: 246, "text-anchor": "end", "font-size": 10,
          transform: `rotate(-60 ${centre} 246)` }, picture, pair);
        if (mean) {
          label.addEventListener("mousemove", (event) => showTip(event, ["pair " + pair + " on " +
            network, "runs " + full(mean.runs), "mean NMI " + full(mean.nmi_mean) + ", sd " +
            full(mean.nmi_std)]));
          label.addEventListener("mouseleave", hideTip);
        }
      });
    }

    // -- pairs.csv
    const details = el("details", {}, app);
    el("summary", {}, details, "pairs.csv: every network and pair summarised");
    const scroll = el("div", { class: "scroll" }, details);
    const table = el("table", { class: "data", id: "pairs-table" }, scroll);
    const pairColumns = Object.keys(data.pairs[0] || {});
    const head = el("tr", {}, el("thead", {}, table));
    for (const key of pairColumns) el("th", {}, head, key);
    const body = el("tbody", {}, table);
    for (const p of data.pairs) {
      const row = el("tr", {}, body);
      for (const key of pairColumns) figureElement("td", row, p[key]);
    }
    markReady(started);
  }

  if (data.kind === "front") frontPage();
  else sweepPage();
})();
