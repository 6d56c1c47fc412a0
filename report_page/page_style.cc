#include "report_page/page_style.h"

#include "report_page/page_words.h"

namespace report_page {
namespace {

constexpr std::string_view kSheet = R"css(
:root { color-scheme: light; }
body { font-family: "DejaVu Sans", sans-serif; font-size: 15px; line-height: 1.35;
       color: #111; background: #fff; margin: 0; }
main { max-width: 60rem; margin: 0 auto; padding: 1rem; }
h1 { font-size: 1.25rem; margin: 0 0 0.5rem; }
h2 { font-size: 1.05rem; margin: 1rem 0 0.35rem; border-bottom: 1px solid #999; }
.workshop { display: flex; flex-wrap: wrap; gap: 0 1rem; margin: 0 0 0.5rem;
            padding-bottom: 0.3rem; border-bottom: 1px solid #999; overflow-wrap: anywhere; }
.training { margin: 0 0 0.5rem; padding: 0.3rem 0.8rem; border: 3px dashed #8a4b00;
            color: #8a4b00; background: #fff4e0; font-weight: bold; text-align: center; }
.verdict { border: 3px solid; border-radius: 6px; padding: 0.5rem 1rem; margin-bottom: 0.75rem;
           display: flex; align-items: center; gap: 1.25rem; flex-wrap: wrap; }
.verdict .word { font-size: 2.75rem; font-weight: bold; letter-spacing: 0.1em; margin: 0; }
.verdict p { margin: 0; }
.pass { border-color: #1a7f37; color: #1a7f37; }
.fail { border-color: #b42318; color: #b42318; }
.verdict .summary { color: #111; }
.facts { display: grid; grid-template-columns: max-content 1fr max-content 1fr; gap: 0.1rem 0.8rem;
         margin: 0; }
.facts dt { font-weight: bold; }
.facts dd { margin: 0; overflow-wrap: anywhere; }
.facts dt.whole { grid-column: 1; }
.facts dd.whole { grid-column: 2 / -1; }
.wide { overflow-x: auto; }
table { border-collapse: collapse; width: 100%; }
th, td { border: 1px solid #bbb; padding: 0.15rem 0.35rem; text-align: left; vertical-align: top; }
th { background: #eee; }
td.num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td.evidence { overflow-wrap: anywhere; }
td.when .time { white-space: nowrap; }
/* A check's name on one line as far as it goes; a long imported one breaks. */
td.name { min-width: 9em; overflow-wrap: anywhere; }
table + table, .wide + .wide, .wide + .note, .note + .wide { margin-top: 0.4rem; }
td.PASS, td.within { color: #1a7f37; font-weight: bold; }
td.FAIL, td.over, td.under, td.fault { color: #b42318; font-weight: bold; }
td.SKIP, td.LIST { color: #555; font-weight: bold; }
.pair { display: grid; grid-template-columns: 1fr 1fr; gap: 1rem; align-items: start; }
.pair > * { min-width: 0; }
.halves { display: grid; grid-template-columns: 1fr 1fr; gap: 0.6rem; align-items: start;
          margin-top: 0.4rem; }
.halves > * { min-width: 0; }
figure { margin: 0.25rem 0; }
figure svg { width: 100%; height: auto; display: block; }
figcaption { font-size: 0.85em; color: #333; }
.chart svg { width: 100%; height: auto; display: block; }
.note { margin: 0.25rem 0; }
.drift { color: #b42318; }
.paper-only { display: none; }
.sign { display: grid; grid-template-columns: 1fr 1fr; gap: 2rem; margin-top: 1.5rem; }
.sign p { border-top: 1px solid #111; padding-top: 0.2rem; margin: 1.8rem 0 0; }
@media (max-width: 40rem) {
  main { padding: 0.5rem; }
  .facts { grid-template-columns: max-content 1fr; }
  .pair, .halves { grid-template-columns: 1fr; }
  /* Every column in sight: figures wrap at their spaces, headings anywhere. */
  td.num { white-space: normal; }
  th { overflow-wrap: anywhere; }
  th, td { padding: 0.1rem 0.2rem; }
  /* A table too wide for the screen: each row a block of labelled cells. */
  table.stack thead { display: none; }
  table.stack tr { display: block; border: 1px solid #bbb; margin-bottom: 0.4rem; }
  table.stack td { display: flex; justify-content: space-between; gap: 1rem; border: 0;
                   border-bottom: 1px solid #eee; text-align: right; }
  table.stack td::before { content: attr(data-label); font-weight: bold; color: #111;
                           text-align: left; }
  .verdict .word { font-size: 2.25rem; }
}
@page { size: A4; margin: 7mm 10mm 10mm; }
/* Read on paper: no text under 10 pt; the pictures sized so their labels
   print at 8 pt or more and no higher than 60 mm. */
@media print {
  body { font-size: 10pt; line-height: 1.05; }
  .screen-only { display: none; }
  .paper-only { display: block; }
  .workshop { display: block; margin-bottom: 1mm; padding-bottom: 0.5mm; }
  .workshop > * { margin-right: 3mm; }
  .training { margin: 0 0 1mm; padding: 0.5mm 2mm; border-width: 2px; }
  main { max-width: none; padding: 0; }
  h1 { font-size: 12pt; margin-bottom: 1mm; }
  h2 { font-size: 10.5pt; margin: 1.2mm 0 0.5mm; break-after: avoid; }
  .verdict { padding: 0.5mm 4mm; margin-bottom: 1mm; border-width: 2px; gap: 5mm; }
  .verdict .word { font-size: 20pt; }
  /* The title and the verdict's first words on one line, beside the word. */
  .verdict { flex-wrap: nowrap; }
  .verdict .summary { flex: 1 1 0; min-width: 0; }
  .verdict h1 { display: inline; margin: 0 3mm 0 0; }
  .verdict h1 + p { display: inline; }
  /* The card's own facts are short: the room goes to the station's and the
     operator's names. */
  .facts { gap: 0 3mm; grid-template-columns: max-content max-content max-content 1fr; }
  /* The facts under the verdict and the checks' table under its own
     heading row need no heading above them on paper. */
  .bare > h2 { display: none; }
  /* A marginal figure says so on a line of its own: the column stays
     narrow enough for every figure's row to fit beside the picture. */
  #figures .marginal { display: block; }
  td.name { min-width: 0; white-space: nowrap; }
  .wide { overflow: visible; }
  th, td { padding: 0 0.4mm; line-height: 1.05; }
  /* Headings on their grey ground in the text's weight: narrower, so two
     tables of inputs fit side by side. */
  th { font-weight: normal; }
  /* Bold for what is wrong; what is within reads in green alone. */
  td.PASS, td.within { font-weight: normal; }
  tr, figure, .sign, .chart, .verdict, .facts { break-inside: avoid; }
  thead { display: table-header-group; }
  .pair { grid-template-columns: 85mm 1fr; gap: 2.5mm; }
  /* Side by side, half the sheet each: their headings wrap where they
     must. */
  .halves { grid-template-columns: 1fr 1fr; gap: 0 1mm; margin-top: 1mm; }
  .inputs th, .inputs td { padding: 0 0.2mm; }
  figure { margin: 0; }
  figure svg { width: 85mm; max-width: 100%; height: auto; max-height: 60mm; }
  /* The panels' titles say what the caption says; the sheet needs the room. */
  figcaption { display: none; }
  .chart svg { width: 100%; height: auto; max-height: 60mm; }
  .note { margin: 0.5mm 0; }
  .sign { margin-top: 1mm; gap: 10mm; }
  .sign p { margin-top: 7mm; }
  /* The signature beside the earlier checks' table, their notes below. */
  .closing { display: grid; grid-template-columns: 1fr 55mm; column-gap: 5mm; align-items: start; }
  .closing > #earlier { display: contents; }
  #earlier > * { grid-column: 1 / -1; }
  #earlier > .wide { grid-column: 1; }
  .closing > .sign { grid-column: 2; grid-row: 2; grid-template-columns: 1fr; gap: 0; margin: 0; }
  .closing > .sign p { margin-top: 6mm; }
}
)css";

}  // namespace

std::string PageStyle() {
  // Each sheet numbered in its bottom margin ("page 2 of 3"): a page margin
  // box, which Chromium prints; a browser without them prints no number.
  std::string sheet(kSheet);
  sheet += "@page { @bottom-right { content: \"";
  sheet += Say(Word::kPageNumber);
  sheet += " \" counter(page) \" ";
  sheet += Say(Word::kPageOf);
  sheet +=
      " \" counter(pages); font-family: \"DejaVu Sans\", sans-serif; font-size: 10pt;"
      " color: #333; white-space: nowrap; } }\n";
  return sheet;
}

}  // namespace report_page
