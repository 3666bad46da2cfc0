// The page of hifus-web. Every value from the server or from a file reaches
// the page through textContent or plotly's own text handling, never as HTML.
"use strict";

const $ = (id) => document.getElementById(id);
const state = { info: null, run: null, userData: null, userText: null, userName: null, controller: null,
                cc: null, ccController: null, ccReaction: null, ccFromUrl: false, ccPending: false, ccLinks: [] };

// Warnings that mean the barrier and cross sections are not physical for the
// reaction: plots say so in red, as hifus-plot's figures do.
const MODEL_LIMIT_CODES = new Set(["no-barrier", "hw-not-positive", "negative-fusion", "no-fit"]);
const RED = "#C00000";
const COLOURS = { blue: "#0072B2", vermilion: "#D55E00", green: "#009E73", purple: "#CC79A7",
                  orange: "#E69F00", grey: "#555555", black: "#000000" };

function element(tag, text, className) {
  const node = document.createElement(tag);
  if (text !== undefined && text !== null) node.textContent = String(text);
  if (className) node.className = className;
  return node;
}

function setStatus(text, isError) {
  const status = $("status");
  status.textContent = text;
  status.classList.toggle("error", Boolean(isError));
}

async function getJson(url, options) {
  const response = await fetch(url, options);
  let body = null;
  try { body = await response.json(); } catch (error) { body = null; }
  return { response, body };
}

// --- the form and the URL ---------------------------------------------------------------------------------------

function formParams() {
  const params = new URLSearchParams();
  const reaction = $("reaction").value.trim();
  if (reaction) params.set("reaction", reaction);
  params.set("masses", $("masses").value);
  if ($("gamma").value.trim()) params.set("gamma", $("gamma").value.trim());
  if ($("energies").value.trim()) params.set("energies", $("energies").value.trim());
  if ($("lab").checked) params.set("lab", "1");
  if (state.cc || state.ccFromUrl) {
    for (const id of ccFieldIds()) {
      const field = $(id);
      const value = field.type === "checkbox" ? (field.checked ? "1" : "") : field.value.trim();
      if (value) params.set(id.replace(/-/g, "."), value);
    }
    if (state.cc) params.set("cc", "1");
  }
  return params;
}

function paramsToForm(params) {
  $("reaction").value = params.get("reaction") || "";
  const masses = params.get("masses");
  if (masses && [...$("masses").options].some((option) => option.value === masses)) $("masses").value = masses;
  $("gamma").value = params.get("gamma") || "";
  $("energies").value = params.get("energies") || "";
  $("lab").checked = params.get("lab") === "1";
  const ccKeys = [...params.keys()].filter((key) => key.startsWith("cc."));
  if (ccKeys.length) {
    for (const id of ccFieldIds()) {
      const field = $(id);
      const value = params.get(id.replace(/-/g, ".")) || "";
      if (field.type === "checkbox") field.checked = value === "1";
      else if (field.tagName === "SELECT") { if ([...field.options].some((o) => o.value === value)) field.value = value; }
      else field.value = value;
    }
    for (const side of ["p", "t"]) showMode(side);
    state.ccFromUrl = true;
  }
  state.ccPending = params.get("cc") === "1";
}

// --- running ----------------------------------------------------------------------------------------------------

async function run(event) {
  if (event) event.preventDefault();
  const params = formParams();
  if (!params.get("reaction")) { setStatus("Type a reaction, e.g. 16O+208Pb.", true); return; }
  history.replaceState(null, "", "?" + params.toString());
  if (state.controller) state.controller.abort();
  const controller = new AbortController();
  state.controller = controller;
  busy(true);
  setStatus("Computing " + params.get("reaction") + " …");
  try {
    for (let attempt = 0; ; attempt++) {
      const { response, body } = await getJson("api/run?" + params.toString(), { signal: controller.signal });
      if (response.status === 503 && attempt < 5) {
        const seconds = Number(response.headers.get("Retry-After")) || 1;
        setStatus("The server is busy; trying again in " + seconds + " s …");
        await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
        continue;
      }
      if (!response.ok) {
        setStatus((body && body.error) || ("the server answered " + response.status), true);
        return;
      }
      state.run = body;
      state.fitCurve = null;
      if (state.cc && state.cc.forReaction !== body.run.reaction) { state.cc = null; $("cc-results").hidden = true; }
      show(body);
      setStatus(body.run.reaction + " in " + (body.seconds * 1000).toFixed(0) + " ms.");
      await prepareCc(body.run);
      history.replaceState(null, "", "?" + formParams().toString());
      return;
    }
  } catch (error) {
    if (error.name === "AbortError") setStatus("Cancelled.");
    else setStatus("No answer from hifus-web: " + error.message, true);
  } finally {
    if (state.controller === controller) { state.controller = null; busy(false); }
  }
}

function busy(on) {
  $("spinner").hidden = !on;
  $("cancel").hidden = !on;
  $("run").disabled = on;
}

function cancel() {
  if (state.controller) state.controller.abort();
}

// --- showing a run ----------------------------------------------------------------------------------------------

// The model's constants are single-precision values widened to double: seven
// significant digits are all a value carries (0.926, not 0.9259999990463257).
// Downloads keep every digit.
function formatValue(value) {
  if (value === null || value === undefined) return "—";
  if (typeof value === "number" && Number.isFinite(value) && !Number.isInteger(value)) {
    return String(Number(value.toPrecision(7)));
  }
  return String(value);
}

function show(answer) {
  const run = answer.run;
  $("reaction-name").textContent = run.reaction;
  showWarnings(run.warnings);
  showTable(run);
  showDownloads(answer);
  $("command").textContent = answer.command;
  $("python").textContent = answer.python;
  const note = $("measured-note");
  note.textContent = answer.measured_data
    ? "Measured: " + answer.measured_data.name + " from the shipped validation set (" +
      answer.measured_data.points.length + " points; sources: " +
      answer.measured_data.provenance.map((line) => line.split(":")[0]).join(", ") + ")."
    : "";
  drawAll();
}

function showWarnings(warnings) {
  const list = $("warnings");
  list.replaceChildren();
  for (const warning of warnings) {
    const item = element("li", warning.text);
    item.dataset.code = warning.code;
    list.appendChild(item);
  }
}

function showTable(run) {
  const body = $("results").tBodies[0];
  body.replaceChildren();
  for (const field of state.info.fields) {
    const value = run[field.name];
    if ((value === null || value === undefined) && field.may_be_absent) continue;
    const row = document.createElement("tr");
    row.appendChild(element("th", field.name));
    const cell = element("td", formatValue(value), "value");
    cell.id = "value-" + field.name;
    row.appendChild(cell);
    row.appendChild(element("td", field.unit));
    row.appendChild(element("td", field.meaning, "meaning"));
    body.appendChild(row);
  }
  const row = document.createElement("tr");
  row.appendChild(element("th", "gamma_overridden"));
  row.appendChild(element("td", String(run.gamma_overridden), "value"));
  row.appendChild(element("td", ""));
  row.appendChild(element("td", "true when γ was given, false when the reference-system rule chose it", "meaning"));
  body.appendChild(row);
}

function showDownloads(answer) {
  const box = $("downloads");
  box.replaceChildren();
  const params = formParams();
  const files = ["XSECOUT.DAT", "Deff.DAT", "POTENTIAL.DAT", "hifus-summary.csv", "csv", "json"];
  const labels = { csv: "CSV", json: "JSON" };
  for (const file of files) {
    params.set("file", file);
    const link = element("a", labels[file] || file);
    link.href = "api/download?" + params.toString();
    link.setAttribute("download", "");
    box.appendChild(link);
    box.appendChild(document.createTextNode(" "));
  }
}

// --- plots ------------------------------------------------------------------------------------------------------

function column(table, name) {
  const index = table.columns.indexOf(name);
  return table.rows.map((row) => row[index]);
}

function positive(values) {
  return values.map((value) => (value !== null && value > 0 ? value : null));
}

function limitReasons(run) {
  return run.warnings.filter((warning) => MODEL_LIMIT_CODES.has(warning.code)).map((warning) => warning.code);
}

function layout(title, xTitle, yTitle, run, extra) {
  const reasons = limitReasons(run);
  const heading = run.reaction + ": " + title + (reasons.length ? " — not physical (" + reasons.join(", ") + ")" : "");
  return Object.assign({
    title: { text: heading, font: { color: reasons.length ? RED : "#222", size: 15 } },
    xaxis: { title: { text: xTitle }, zeroline: false },
    yaxis: { title: { text: yTitle }, zeroline: false },
    margin: { l: 70, r: 60, t: 50, b: 50 },
    legend: { x: 1, xanchor: "right", y: 0, bgcolor: "rgba(255,255,255,0.8)" },
    shapes: [], annotations: [],
  }, extra || {});
}

function markX(target, x, label, colour, lower) {
  if (x === null || x === undefined) return;
  target.shapes.push({ type: "line", xref: "x", yref: "paper", x0: x, x1: x, y0: 0, y1: 1,
                       line: { color: colour, width: 1.5, dash: "dash" } });
  target.annotations.push({ x, xref: "x", y: 1, yref: "paper", text: label, showarrow: false,
                            yanchor: "bottom", yshift: lower ? -16 : 0, xanchor: lower ? "left" : "center",
                            font: { color: colour, size: 11 } });
}

function measuredTraces(yKey) {
  const traces = [];
  const sets = [];
  if (state.run && state.run.measured_data) sets.push([state.run.measured_data, COLOURS.black, "circle"]);
  if (state.userData) sets.push([state.userData, COLOURS.vermilion, "diamond"]);
  for (const [set, colour, symbol] of sets) {
    // Quasi-elastic ratios go to the elastic plot, their D_qel nowhere else.
    if ((set.kind === "qel") !== (yKey === "ratio")) continue;
    if (yKey === "sigma" || yKey === "ratio") {
      traces.push({
        name: set.name + " (measured)", x: set.points.map((p) => p[0]), y: set.points.map((p) => p[1]),
        error_y: { type: "data", array: set.points.map((p) => (p[2] === null ? 0 : p[2])), visible: true,
                   color: colour, thickness: 1 },
        mode: "markers", type: "scatter", marker: { color: colour, symbol, size: 6 },
      });
    } else if (set.barrier_distribution.length) {
      traces.push({
        name: set.name + ": d²(Eσ)/dE², ΔE = " + set.step + " MeV", x: set.barrier_distribution.map((p) => p[0]),
        y: set.barrier_distribution.map((p) => p[1]),
        error_y: { type: "data", array: set.barrier_distribution.map((p) => (p[2] === null ? 0 : p[2])),
                   visible: true, color: colour, thickness: 1 },
        mode: "markers", type: "scatter", marker: { color: colour, symbol, size: 6 },
      });
    }
  }
  return traces;
}

// The y range where D is significant: every model curve, and the measured
// values at least twice their error with their error bars. Far above the
// barrier D is a small difference of large cross sections, its errors 10^4
// mb/MeV, and would flatten the structure below it (hifus-fit's figures use
// the same rule).
function significantRange(traces) {
  const kept = [];  // [value, error] of the model curves (error 0) and of the significant measured values
  let model = 0;
  const measured = [];
  for (const trace of traces) {
    const errors = trace.error_y ? trace.error_y.array : null;
    trace.y.forEach((y, k) => {
      if (y === null || !Number.isFinite(y)) return;
      const error = errors && errors[k] > 0 ? errors[k] : 0;
      if (errors && error > 0 && Math.abs(y) < 2 * error) return;
      kept.push([y, error]);
      if (errors) measured.push(Math.abs(y)); else model = Math.max(model, Math.abs(y));
    });
  }
  // No further from 0 than 1.5 times the larger of the models' largest |D| and the 90th percentile of the
  // measured |D|: one outlier does not flatten the rest.
  measured.sort((a, b) => a - b);
  const typical = measured.length ? measured[Math.min(measured.length - 1, Math.floor(0.9 * measured.length))] : 0;
  const bound = 1.5 * Math.max(model, typical);
  const values = [0];
  for (const [y, error] of kept) if (!(bound > 0) || Math.abs(y) <= bound) values.push(y - error, y + error);
  let low = Math.min(...values), high = Math.max(...values);
  if (bound > 0) { low = Math.max(low, -bound); high = Math.min(high, bound); }
  const pad = high > low ? 0.1 * (high - low) : 1;
  return [low - pad, high + pad];
}

function drawAll() {
  if (!state.run || typeof Plotly === "undefined") return;
  const run = state.run.run;
  const config = { responsive: true, displaylogo: false };
  const xsec = run.xsec;
  const E = column(xsec, "E");

  const fusionTraces = [
    { name: "σ_fus, γ = " + run.gamma, x: E, y: positive(column(xsec, "sigfus")), mode: "lines",
      line: { color: COLOURS.blue, width: 2.5 } },
    { name: "σ_fus, γ = 1", x: E, y: positive(column(xsec, "sigfus_gamma1")), mode: "lines",
      line: { color: COLOURS.green, width: 2, dash: "dot" } },
  ];
  if (state.run.energies) {
    const table = state.run.energies;
    fusionTraces.push({ name: "σ_fus at your energies" + (table.lab ? " (lab given)" : ""),
                        x: column(table, table.columns.includes("Ecm") ? "Ecm" : "E"), y: positive(column(table, "sigfus")), mode: "markers+lines",
                        marker: { color: COLOURS.purple, size: 7 }, line: { color: COLOURS.purple, width: 1 } });
  }
  if (state.fitCurve && state.fitCurve.sigma) {
    fusionTraces.push({ name: "σ_fus, fitted to your data" + (state.fitCurve.valid ? "" : " — did not converge"),
                        x: state.fitCurve.E, y: positive(state.fitCurve.sigma),
                        mode: "lines", line: { color: COLOURS.vermilion, width: 2, dash: "dashdot" } });
  }
  if (state.cc) {
    fusionTraces.push({ name: "σ_fus, coupled channels", x: state.cc.E, y: positive(state.cc.sigma_fus),
                        mode: "lines+markers", marker: { size: 4 }, line: { color: COLOURS.orange, width: 2.5 } });
    fusionTraces.push({ name: "σ_fus, CC without coupling", x: state.cc.E, y: positive(state.cc.sigma_bare),
                        mode: "lines", line: { color: COLOURS.grey, width: 1.5, dash: "dash" } });
  }
  fusionTraces.push(...measuredTraces("sigma"));
  const fusionLayout = layout("fusion cross section", "E<sub>c.m.</sub> (MeV)", "σ<sub>fus</sub> (mb)", run);
  fusionLayout.yaxis.type = "log";
  fusionLayout.yaxis.exponentformat = "power";
  markX(fusionLayout, run.B0, "B0", COLOURS.grey);
  markX(fusionLayout, run.Bm, " Bm", COLOURS.blue, true);
  Plotly.react("plot-fusion", fusionTraces, fusionLayout, config);

  const elasticTraces = [
    { name: "σ_el/σ_Ruth", x: E, y: column(xsec, "sigel"), mode: "lines", line: { color: COLOURS.blue, width: 2.5 } },
    { name: "σ_qel/σ_Ruth", x: E, y: column(xsec, "sigqel"), mode: "lines",
      line: { color: COLOURS.vermilion, width: 2, dash: "dash" } },
  ];
  if (state.fitCurve && state.fitCurve.ratio) {
    elasticTraces.push({ name: "σ_qel/σ_Ruth, fitted to your data", x: state.fitCurve.E, y: state.fitCurve.ratio,
                         mode: "lines", line: { color: COLOURS.purple, width: 2, dash: "dashdot" } });
  }
  elasticTraces.push(...measuredTraces("ratio"));
  const elasticLayout = layout("elastic and quasi-elastic", "E<sub>c.m.</sub> (MeV)", "ratio to Rutherford", run,
                               { legend: { x: 0.01, xanchor: "left", y: 0, bgcolor: "rgba(255,255,255,0.8)" } });
  markX(elasticLayout, run.B0, "B0", COLOURS.grey);
  Plotly.react("plot-elastic", elasticTraces, elasticLayout, config);

  const deff = run.deff;
  const B = column(deff, "B");
  const barrierTraces = [
    { name: "D_eff", x: B, y: column(deff, "D_eff"), mode: "lines", line: { color: COLOURS.blue, width: 2.5 } },
    { name: "D_1", x: B, y: column(deff, "D_1"), mode: "lines", line: { color: COLOURS.green, width: 1.5, dash: "dot" } },
    { name: "D_2", x: B, y: column(deff, "D_2"), mode: "lines", line: { color: COLOURS.orange, width: 1.5, dash: "dash" } },
  ];
  const barrierLayout = layout("barrier distribution of the model", "B (MeV)", "D (normalised)", run,
                               { legend: { x: 0.01, xanchor: "left", y: 1, bgcolor: "rgba(255,255,255,0.8)" } });
  markX(barrierLayout, run.Bm, "Bm", COLOURS.blue);
  markX(barrierLayout, run.Bmp, " Bmp", COLOURS.green, true);
  Plotly.react("plot-barriers", barrierTraces, barrierLayout, config);

  // d²(Eσ)/dE² of the model, of coupled channels and of the data: one unit, one axis.
  const model = state.run.model_barrier_distribution;
  const d2Traces = [
    { name: "hifus model, from σ_fus at ΔE = " + model.step + " MeV", x: model.E, y: model.D, mode: "lines",
      line: { color: COLOURS.blue, width: 2.5 } },
  ];
  if (state.cc) {
    d2Traces.push({ name: "D_fus, coupled channels", x: state.cc.E, y: state.cc.D_fus,
                    mode: "lines+markers", marker: { size: 4 }, line: { color: COLOURS.orange, width: 2 } });
    d2Traces.push({ name: "D_bare, CC without coupling", x: state.cc.E, y: state.cc.D_bare,
                    mode: "lines", line: { color: COLOURS.grey, width: 1.5, dash: "dash" } });
  }
  d2Traces.push(...measuredTraces("D"));
  const d2Layout = layout("d²(Eσ)/dE²", "E<sub>c.m.</sub> (MeV)", "d²(Eσ)/dE² (mb/MeV)", run,
                          { legend: { x: 0.01, xanchor: "left", y: 1, bgcolor: "rgba(255,255,255,0.8)" } });
  d2Layout.yaxis.zeroline = true;
  d2Layout.yaxis.range = significantRange(d2Traces);
  markX(d2Layout, run.Bm, "Bm", COLOURS.blue);
  Plotly.react("plot-d2", d2Traces, d2Layout, config);

  const potential = run.potential;
  const r = column(potential, "r");
  const potentialTraces = [
    { name: "proximity", x: r, y: column(potential, "Vprox").map((v) => (v === 0 ? null : v)), mode: "lines",
      line: { color: COLOURS.blue, width: 2 } },
    { name: "modified Woods–Saxon", x: r, y: column(potential, "Vmws"), mode: "lines",
      line: { color: COLOURS.vermilion, width: 2 } },
    { name: "Bass 1980", x: r, y: column(potential, "Vbass"), mode: "lines",
      line: { color: COLOURS.green, width: 2 } },
  ];
  const barriers = [["Bprox", "Rprox", COLOURS.blue], ["Bws", "Rfus", COLOURS.vermilion],
                    ["Bbs", "Rbs", COLOURS.green], ["B0", "R0", COLOURS.grey]]
    .filter(([b, radius]) => run[b] !== null && run[radius] !== null);
  for (const [b, radius, colour] of barriers) {
    potentialTraces.push({
      name: b + " = " + run[b].toFixed(2) + " MeV at " + run[radius].toFixed(2) + " fm", x: [run[radius]], y: [run[b]],
      mode: "markers", type: "scatter", marker: { color: colour, size: 10, symbol: "x-thin-open", line: { color: colour, width: 2.5 } },
    });
  }
  const heights = barriers.map(([b]) => run[b]).filter((v) => Number.isFinite(v) && v > 0);
  const potentialLayout = layout("potentials", "r (fm)", "V (MeV)", run,
                                 { legend: { x: 1, xanchor: "right", y: 1, bgcolor: "rgba(255,255,255,0.8)" } });
  if (heights.length) {
    potentialLayout.yaxis.range = [Math.min(...heights) * 0.6, Math.max(...heights) * 1.15];
  }
  Plotly.react("plot-potentials", potentialTraces, potentialLayout, config);

  const showL = Boolean(state.cc) && $("cc-mean-l").checked;
  $("plot-cc-l").hidden = !showL;
  if (showL) {
    Plotly.react("plot-cc-l", [{ name: "⟨l⟩, coupled channels", x: state.cc.E, y: state.cc.mean_l, mode: "lines+markers",
                                 line: { color: COLOURS.orange, width: 2 } }],
                 layout("mean angular momentum of fusion (CC)", "E<sub>c.m.</sub> (MeV)", "⟨l⟩ (ħ)", run), config);
  }
}

// --- the user's data --------------------------------------------------------------------------------------------

async function readFile(file) {
  if (!file) return;
  const limit = state.info.upload_limit;
  if (file.size > limit) {
    $("data-status").textContent = file.name + " has " + file.size + " bytes; at most " + limit + " are accepted.";
    return;
  }
  const text = await file.text();
  const { response, body } = await getJson("api/data?name=" + encodeURIComponent(file.name),
                                           { method: "POST", body: text, headers: { "Content-Type": "text/plain" } });
  if (!response.ok) {
    $("data-status").textContent = (body && body.error) || ("the server answered " + response.status);
    $("data-status").classList.add("error");
    return;
  }
  $("data-status").classList.remove("error");
  state.userData = body;
  state.fitCurve = null;
  state.userText = text;
  state.userName = file.name;
  $("data-status").textContent = file.name + ": " + body.points.length + " points, " +
    (body.kind === "qel" ? body.qel_distribution.length + " of D_qel = −dR/dE (quasi-elastic ratios, drawn with " +
                           "the elastic curves)"
                         : body.barrier_distribution.length + " of d²(Eσ)/dE².");
  $("fit").disabled = false;
  drawAll();
}

async function fit() {
  if (!state.userText) return;
  const request = { reaction: $("reaction").value.trim(), masses: $("masses").value, data: state.userText,
                    name: state.userName, free: ["dB", "gamma"] };
  $("fit-status").textContent = "Fitting …";
  $("fit").disabled = true;
  try {
    const { response, body } = await getJson("api/fit", {
      method: "POST", body: JSON.stringify(request), headers: { "Content-Type": "application/json" } });
    if (!response.ok) {
      $("fit-status").textContent = (body && body.error) || ("the server answered " + response.status);
      return;
    }
    const parts = body.free.map((name) => name + " = " + body.values[name].toPrecision(5) + " ± " +
                                          body.errors[name].toPrecision(2));
    const quality = body.chi2_ndof === null ? "" : ", χ²/ν = " + body.chi2_ndof.toPrecision(3);
    $("fit-status").textContent = parts.join(", ") + quality + (body.valid ? "" : " (not converged: " + body.message + ")");
    state.fitCurve = Object.assign({ valid: body.valid }, body.curve);
    drawAll();
  } finally {
    $("fit").disabled = false;
  }
}

function setUpDrop() {
  const drop = $("drop");
  drop.addEventListener("dragover", (event) => { event.preventDefault(); drop.classList.add("over"); });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", (event) => {
    event.preventDefault();
    drop.classList.remove("over");
    readFile(event.dataTransfer.files[0]);
  });
  $("file").addEventListener("change", (event) => readFile(event.target.files[0]));
}

// --- coupled channels -------------------------------------------------------------------------------------------

// Per nucleus: [key, label, size]; the ids are cc-p-KEY and cc-t-KEY.
const CC_VIBRATION = [["energy", "E (MeV)", 5], ["beta", "β", 5], ["lambda", "λ", 2], ["phonons", "phonons", 2]];
const CC_ROTATION = [["e2", "E(2⁺) (MeV)", 6], ["beta2", "β2", 5], ["beta4", "β4", 5], ["levels", "levels", 2]];
const CC_COMMON = ["cc-V0", "cc-r0", "cc-a", "cc-rmax", "cc-dr"];

function ccFieldIds() {
  const ids = [];
  for (const side of ["p", "t"]) {
    ids.push(`cc-${side}-mode`, `cc-${side}-radius`);
    for (const n of [1, 2]) for (const [key] of CC_VIBRATION) ids.push(`cc-${side}-v${n}-${key}`);
    ids.push(`cc-${side}-mutual`);
    for (const [key] of CC_ROTATION) ids.push(`cc-${side}-${key}`);
  }
  return ids.concat(CC_COMMON);
}

function labelled(text, input) {
  const label = element("label", text + " ");
  label.appendChild(input);
  return label;
}

function textInput(id, size) {
  const input = document.createElement("input");
  input.id = id;
  input.size = size;
  input.spellcheck = false;
  return input;
}

function buildNucleus(side) {
  const box = $(`cc-${side}`);
  const mode = document.createElement("select");
  mode.id = `cc-${side}-mode`;
  for (const name of ["inert", "vibration", "rotation"]) {
    const option = element("option", name);
    option.value = name;
    mode.appendChild(option);
  }
  mode.addEventListener("change", () => showMode(side));
  const first = element("div", null, "cc-line");
  first.appendChild(labelled("mode", mode));
  const radius = labelled("r_c (fm)", textInput(`cc-${side}-radius`, 5));
  radius.id = `cc-${side}-radius-label`;
  radius.title = "coupling radius r_c A^1/3; the tabled β go with r_c = 1.2 fm";
  first.appendChild(radius);
  box.appendChild(first);
  for (const n of [1, 2]) {
    const line = element("div", null, "cc-line");
    line.id = `cc-${side}-v${n}`;
    line.appendChild(element("span", n === 1 ? "vibration 1:" : "vibration 2 (optional):"));
    for (const [key, text, size] of CC_VIBRATION) line.appendChild(labelled(text, textInput(`cc-${side}-v${n}-${key}`, size)));
    box.appendChild(line);
  }
  const mutual = document.createElement("input");
  mutual.type = "checkbox";
  mutual.id = `cc-${side}-mutual`;
  const mutualLine = element("div", null, "cc-line");
  mutualLine.id = `cc-${side}-mutual-line`;
  mutualLine.appendChild(labelled("mutual excitation of the two modes", mutual));
  box.appendChild(mutualLine);
  const rotation = element("div", null, "cc-line");
  rotation.id = `cc-${side}-rot`;
  rotation.appendChild(element("span", "ground band:"));
  for (const [key, text, size] of CC_ROTATION) rotation.appendChild(labelled(text, textInput(`cc-${side}-${key}`, size)));
  box.appendChild(rotation);
  showMode(side);
}

function showMode(side) {
  const mode = $(`cc-${side}-mode`).value;
  $(`cc-${side}-radius-label`).hidden = mode === "inert";
  for (const id of [`cc-${side}-v1`, `cc-${side}-v2`, `cc-${side}-mutual-line`]) $(id).hidden = mode !== "vibration";
  $(`cc-${side}-rot`).hidden = mode !== "rotation";
}

function setNucleus(side, answer) {
  for (const id of ccFieldIds().filter((name) => name.startsWith(`cc-${side}-`))) {
    if ($(id).type === "checkbox") $(id).checked = false;
    else if ($(id).tagName !== "SELECT") $(id).value = "";
  }
  $(`cc-${side}-name`).textContent = answer.nucleus + (answer.sources.length ? " (" + answer.sources.join("; ") + ")" : "");
  $(`cc-${side}-mode`).value = answer.mode;
  const args = answer.arguments;
  if (args) {
    $(`cc-${side}-radius`).value = String(args.radius);
    if (args.rotation) {
      for (const [key] of CC_ROTATION) if (args.rotation[key] !== undefined) $(`cc-${side}-${key}`).value = String(args.rotation[key]);
    } else {
      args.vibration.slice(0, 2).forEach((mode, k) => {
        for (const [key] of CC_VIBRATION) if (mode[key] !== undefined) $(`cc-${side}-v${k + 1}-${key}`).value = String(mode[key]);
      });
    }
  }
  showMode(side);
}

// The default bare potential as the empty fields' placeholders (left empty,
// hifus-cc uses it by name), its name and s-wave barrier in their tooltip.
function setDefaultPotential(answer) {
  const p = answer.potential, b = answer.bare_barrier;
  const about = `default: ${p.name} potential, bare barrier B = ${Number(b.B).toFixed(2)} MeV at R = ` +
                `${Number(b.R).toFixed(2)} fm, hbar omega = ${Number(b.hbar_omega).toFixed(2)} MeV`;
  for (const [id, value] of [["cc-V0", p.V0], ["cc-r0", p.r0], ["cc-a", p.a]]) {
    $(id).placeholder = Number(value).toPrecision(4);
    $(id).title = about;
  }
}

// The panel follows the reaction shown: the tabled modes of its two nuclei,
// unless the URL brought the panel's own values.
async function prepareCc(run) {
  const names = run.reaction.split("+");
  $("cc-reaction").textContent = run.reaction;
  if (names.length !== 2) return;
  if (state.ccReaction !== run.reaction) {
    if (!state.ccFromUrl) {
      const { response, body } = await getJson("api/structure?reaction=" + encodeURIComponent(run.reaction));
      if (response.ok) {
        setNucleus("p", body.projectile);
        setNucleus("t", body.target);
        setDefaultPotential(body);
      }
    } else {
      $("cc-p-name").textContent = names[0];
      $("cc-t-name").textContent = names[1];
    }
    state.ccReaction = run.reaction;
    state.ccFromUrl = false;
  }
  if (state.ccPending) { state.ccPending = false; await computeCc(); }
}

function ccNumber(id) {
  const text = $(id).value.trim();
  if (!text) return undefined;
  const value = Number(text);
  return Number.isFinite(value) ? value : text;  // the server names the key of a value that is not a number
}

function ccNucleus(side) {
  const mode = $(`cc-${side}-mode`).value;
  if (mode === "inert") return undefined;
  const nucleus = { radius: ccNumber(`cc-${side}-radius`) };
  const pick = (fields, prefix) => {
    const table = {};
    for (const [key] of fields) {
      const value = ccNumber(prefix + key);
      if (value !== undefined) table[key] = value;
    }
    return table;
  };
  if (mode === "rotation") {
    nucleus.rotation = pick(CC_ROTATION, `cc-${side}-`);
  } else {
    nucleus.vibration = [pick(CC_VIBRATION, `cc-${side}-v1-`)];
    const second = pick(CC_VIBRATION, `cc-${side}-v2-`);
    if (Object.keys(second).length) nucleus.vibration.push(second);
    if ($(`cc-${side}-mutual`).checked) nucleus.mutual = true;
  }
  return nucleus;
}

function ccEnergies(run) {
  const text = $("energies").value.trim();
  let energies;
  if (!text) {
    energies = { min: Math.floor(0.85 * run.B0), max: Math.ceil(1.2 * run.B0), step: 1 };
  } else if (text.includes(":")) {
    const [min, max, step] = text.split(":").map(Number);
    energies = { min, max, step };
  } else {
    energies = { list: text.split(/[,\s]+/).filter(Boolean).map(Number) };
  }
  if ($("lab").checked && text) energies.lab = true;
  return energies;
}

function ccRequest(run) {
  const [projectile, target] = run.reaction.split("+");
  const tables = { reaction: projectile + " + " + target, energies: ccEnergies(run) };
  if (["cc-V0", "cc-r0", "cc-a"].some((id) => $(id).value.trim())) {
    tables.potential = { V0: ccNumber("cc-V0"), r0: ccNumber("cc-r0"), a: ccNumber("cc-a") };
  }
  for (const [side, name] of [["p", "projectile"], ["t", "target"]]) {
    const nucleus = ccNucleus(side);
    if (nucleus) tables[name] = nucleus;
  }
  const numerics = {};
  if ($("cc-rmax").value.trim()) numerics.r_max = ccNumber("cc-rmax");
  if ($("cc-dr").value.trim()) numerics.dr = ccNumber("cc-dr");
  if (Object.keys(numerics).length) tables.numerics = numerics;
  return tables;
}

function ccStatus(text, isError) {
  $("cc-status").textContent = text;
  $("cc-status").classList.toggle("error", Boolean(isError));
}

function ccBusy(on) {
  $("cc-spinner").hidden = !on;
  $("cc-cancel").hidden = !on;
  $("cc-run").disabled = on;
}

async function computeCc(event) {
  if (event) event.preventDefault();
  if (!state.run) { ccStatus("Run a reaction first.", true); return; }
  const run = state.run.run;
  const tables = ccRequest(run);
  if (state.ccController) state.ccController.abort();
  const controller = new AbortController();
  state.ccController = controller;
  ccBusy(true);
  ccStatus("Computing coupled channels for " + run.reaction + " …");
  try {
    for (let attempt = 0; ; attempt++) {
      const { response, body } = await getJson("api/cc", { method: "POST", body: JSON.stringify(tables),
                                                          headers: { "Content-Type": "application/json" },
                                                          signal: controller.signal });
      if (response.status === 503 && attempt < 5) {
        const seconds = Number(response.headers.get("Retry-After")) || 1;
        ccStatus("The server is busy; trying again in " + seconds + " s …");
        await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
        continue;
      }
      if (!response.ok) {
        ccStatus((body && body.error) || ("the server answered " + response.status), true);
        return;
      }
      body.forReaction = run.reaction;
      state.cc = body;
      showCc(body);
      history.replaceState(null, "", "?" + formParams().toString());
      ccStatus(body.E.length + " energies, " + body.channels + " channels in " + body.seconds.toFixed(2) + " s.");
      drawAll();
      return;
    }
  } catch (error) {
    if (error.name === "AbortError") ccStatus("Cancelled.");
    else ccStatus("No answer from hifus-web: " + error.message, true);
  } finally {
    if (state.ccController === controller) { state.ccController = null; ccBusy(false); }
  }
}

function showCc(answer) {
  $("cc-results").hidden = false;
  const potential = answer.potential;
  $("cc-summary").textContent = answer.channels + " channels; bare Woods–Saxon " +
    (potential.given ? "given" : "of hifus's own potential") + ": V0 = " + potential.V0.toPrecision(5) +
    " MeV, R = " + potential.R.toPrecision(5) + " fm, a = " + potential.a.toPrecision(4) +
    " fm; incoming-wave boundary at r = " + answer.r_abs.toPrecision(4) + " fm.";
  $("cc-toml").textContent = answer.toml;
  $("cc-command").textContent = answer.command;
  $("cc-python").textContent = answer.python;
  for (const url of state.ccLinks) URL.revokeObjectURL(url);
  state.ccLinks = [];
  const box = $("cc-downloads");
  box.replaceChildren();
  const stem = answer.reaction.replace(/[^A-Za-z0-9+._-]/g, "");
  const json = Object.assign({}, answer);
  delete json.forReaction;
  for (const [label, text, kind, name] of [["hifus-cc.csv", answer.csv, "text/csv", stem + "-hifus-cc.csv"],
                                           ["JSON", JSON.stringify(json, null, 1), "application/json", stem + "-cc.json"],
                                           ["input.toml", answer.toml, "application/toml", stem + "-cc.toml"]]) {
    const url = URL.createObjectURL(new Blob([text], { type: kind }));
    state.ccLinks.push(url);
    const link = element("a", label);
    link.href = url;
    link.setAttribute("download", name);
    box.appendChild(link);
    box.appendChild(document.createTextNode(" "));
  }
}

function setUpCc() {
  buildNucleus("p");
  buildNucleus("t");
  $("cc-form").addEventListener("submit", computeCc);
  $("cc-cancel").addEventListener("click", () => { if (state.ccController) state.ccController.abort(); });
  $("cc-mean-l").addEventListener("change", drawAll);
}

// --- start ------------------------------------------------------------------------------------------------------

async function start() {
  const { response, body } = await getJson("api/info");
  if (!response.ok) { setStatus("hifus-web did not describe itself: " + response.status, true); return; }
  state.info = body;
  for (const name of body.masses) {
    const option = element("option", name);
    option.value = name;
    $("masses").appendChild(option);
  }
  $("masses").value = body.default_masses;
  for (const example of body.examples) {
    const link = element("a", example);
    link.href = "?reaction=" + encodeURIComponent(example);
    link.addEventListener("click", (event) => {
      event.preventDefault();
      $("reaction").value = example;
      run();
    });
    $("examples").appendChild(link);
    $("examples").appendChild(document.createTextNode(" "));
  }
  setUpCc();
  if (!body.plotly) setStatus("plotly.js is not installed on the server: numbers only.", true);

  $("form").addEventListener("submit", run);
  $("cancel").addEventListener("click", cancel);
  $("fit").addEventListener("click", fit);
  setUpDrop();
  const params = new URLSearchParams(location.search);
  paramsToForm(params);
  if (params.get("reaction")) run();
  else setStatus("Type a reaction and press Run.");
}

document.addEventListener("DOMContentLoaded", start);
