#include "node/contract_lab/page.h"

#include <fmt/format.h>

#include <algorithm>

namespace kov::node {
namespace {

constexpr std::string_view STYLE =
    "body{font-family:Georgia,serif;max-width:46rem;margin:2rem auto;padding:0 1rem;color:#1c1c1c}"
    "table{width:100%;border-collapse:collapse;font-size:10pt}"
    "td,th{text-align:left;padding:.35rem;border-bottom:1px solid #ddd}"
    "button{font:inherit;padding:.4rem .8rem}";

constexpr std::string_view RUN_AGAIN_SCRIPT = "fetch('/run',{method:'POST'}).then(function(){location.reload()})";

constexpr std::string_view PAGE =
    R"(<!DOCTYPE html><html lang="en"><head><meta charset="utf-8">)"
    R"(<meta name="viewport" content="width=device-width,initial-scale=1"><title>KOV contract lab</title>)"
    "\n<style>{style}</style></head>\n"
    "<body><h1>KOV live contract</h1><p>{verdict}. {passed} cases in this run.</p><p>{note}</p><p>{spend_honest}</p>\n"
    R"(<p><button type="button" onclick="{script}">Run again</button></p>)"
    "\n<table><thead><tr><th>Check</th><th>Result</th><th>What happened</th></tr></thead>"
    "<tbody>{rows}</tbody></table>\n"
    "<p>Kovanel Coin. Amounts and names stay off this page. This is not an audit.</p>\n"
    "</body></html>";

/// For the content of an element. Quotes pass, so the result must never go into an attribute.
std::string html_escape(std::string_view text) {
    std::string escaped;
    for (const char letter : text) {
        switch (letter) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            default: escaped += letter;
        }
    }
    return escaped;
}

std::string lab_case_row_html(const LabCase& result) {
    return fmt::format("<tr><td>{}</td><td>{}</td><td>{}</td></tr>", html_escape(result.name),
                       result.ok ? "Passed" : "Failed", html_escape(result.detail));
}

}  // namespace

std::string render_lab_page(const LabReport& report) {
    std::string rows;
    for (const LabCase& result : report.cases) rows += lab_case_row_html(result);
    return fmt::format(PAGE, fmt::arg("style", STYLE), fmt::arg("verdict", report.ok ? "PASS" : "FAIL"),
                       fmt::arg("passed", std::ranges::count_if(report.cases, &LabCase::ok)),
                       fmt::arg("note", html_escape(report.note)),
                       fmt::arg("spend_honest", html_escape(report.spend_honest)), fmt::arg("script", RUN_AGAIN_SCRIPT),
                       fmt::arg("rows", rows));
}

}  // namespace kov::node
