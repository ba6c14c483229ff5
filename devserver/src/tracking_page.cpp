/*
 * Builds the visitor's tracking page, and the page for an unknown ticket, as complete HTML
 * strings. Both put their own body into one shared frame that carries the style sheet. Values from
 * the view are escaped where they enter the markup, because the frame adds its title and body
 * unchanged.
 */
#include "tracking_page.h"

namespace turnora::devserver {

namespace {

constexpr std::string_view style = R"(<style>
body{margin:0;font-family:system-ui,sans-serif;background:#f4f6fb;color:#111827}
main{max-width:28rem;margin:2rem auto;padding:1.5rem;background:#fff;border-radius:1rem;
box-shadow:0 2px 12px rgba(0,0,0,.08);text-align:center}
.label{font-size:4rem;font-weight:800;letter-spacing:.05em;margin:.5rem 0}
.status{font-size:1.25rem;font-weight:600;margin:1rem 0}
.muted{color:#6b7280}
dl{display:grid;grid-template-columns:auto 1fr;gap:.25rem 1rem;text-align:left}
dt{color:#6b7280}dd{margin:0}
</style>)";

// Neither argument is escaped here: body is markup already, and title must come in escaped.
std::string page(std::string_view title, const std::string& body) {
    std::string html = "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"UTF-8\">\n";
    html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n";
    // Reloads every 15 seconds, which keeps the queue position current without a script.
    html += "<meta http-equiv=\"refresh\" content=\"15\">\n";
    html += "<title>";
    html += title;
    html += "</title>\n";
    html += style;
    html += "\n</head>\n<body>\n<main>\n";
    html += body;
    html += "</main>\n</body>\n</html>\n";
    return html;
}

std::string status_text(const TrackingView& view) {
    // Checked first, since a called ticket may still have uncalled ones before it and must not
    // show a count.
    if (view.called) {
        return "Sua senha já foi chamada.";
    }
    if (view.ahead == 0) {
        return "Você é o próximo.";
    }
    // Portuguese needs the singular here: 1 gives "1 senha", 2 gives "2 senhas".
    if (view.ahead == 1) {
        return "Há 1 senha na sua frente.";
    }
    return "Há " + std::to_string(view.ahead) + " senhas na sua frente.";
}

}  // namespace

std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so an ampersand just written is not escaped again: a<b&c becomes
    // a&lt;b&amp;c. Bytes of accented UTF-8 letters match no case and pass through unchanged.
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string tracking_page_html(const TrackingView& view) {
    std::string body;
    body += "<p class=\"muted\">" + html_escape(view.workspace_name) + "</p>\n";
    body += "<h1>" + html_escape(view.unit_name) + "</h1>\n";
    body += "<p class=\"muted\">Sua senha</p>\n";
    body += "<p class=\"label\">" + html_escape(view.label) + "</p>\n";
    // Needs no escaping: status_text gives fixed wording and a number.
    body += "<p class=\"status\">" + status_text(view) + "</p>\n";
    body += "<dl>\n";
    body += "<dt>Serviço</dt><dd>" + html_escape(view.service_name) + "</dd>\n";
    body += "<dt>Atendimento</dt><dd>" + html_escape(view.priority_name) + "</dd>\n";
    body += "<dt>Emitida em</dt><dd>" + html_escape(view.issued_at) + "</dd>\n";
    body += "</dl>\n";
    return page("Senha " + html_escape(view.label) + " — " + html_escape(view.unit_name), body);
}

std::string tracking_not_found_html() {
    return page(
        "Senha não encontrada",
        "<h1>Senha não encontrada</h1>\n"
        "<p class=\"muted\">Confira o endereço ou leia o QR code da senha novamente.</p>\n");
}

}  // namespace turnora::devserver
