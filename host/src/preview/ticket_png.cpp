/*
 * Turns a ticket layout into PNG bytes by measuring first and drawing second. The planning pass
 * splits the blocks into pieces of paper at each cut, gives text and images an offset on their
 * piece and adds up the picture's height, so a ticket that is too long is refused before a surface
 * is allocated. The drawing pass walks the pieces from the top, sharing one cairo context for
 * sheets, text and images. Both passes must agree on piece heights, or sheets would run off the
 * picture. The plan points into the layout, which has to stay unchanged until drawing ends.
 */
#include "preview/ticket_png.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>

#include "common/utf8.h"

namespace turnora::preview {

namespace {

// ---------------------------------------------------------------- handles

struct SurfaceDeleter {
    // Cairo and Pango return C handles the caller must release; these deleters let the early error
    // returns release them as well.
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct FontDescriptionDeleter {
    void operator()(PangoFontDescription* font) const { pango_font_description_free(font); }
};
struct FontOptionsDeleter {
    void operator()(cairo_font_options_t* options) const { cairo_font_options_destroy(options); }
};
struct PatternDeleter {
    void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
};
struct GObjectDeleter {
    // A PangoLayout is a GObject, released by dropping a reference rather than by a free function
    // of its own.
    void operator()(void* object) const { g_object_unref(object); }
};

using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;
using Pattern = std::unique_ptr<cairo_pattern_t, PatternDeleter>;
using FontDescription = std::unique_ptr<PangoFontDescription, FontDescriptionDeleter>;
using FontOptions = std::unique_ptr<cairo_font_options_t, FontOptionsDeleter>;
using Layout = std::unique_ptr<PangoLayout, GObjectDeleter>;

// ---------------------------------------------------------------- the look

struct Colour {
    // Channels run from 0 to 1, as cairo takes them.
    double r, g, b;
};
constexpr Colour kBackdrop{0.898, 0.906, 0.918};
constexpr Colour kPaper{1.0, 0.996, 0.984};
constexpr Colour kInk{0.09, 0.09, 0.11};

// Equal to the backdrop margin because the gap after the last piece serves as the picture's bottom
// margin.
constexpr int kPieceGap = kBackdropPixels;
constexpr int kTrailingPaperDots = 24;  // paper below the last line when no cut ends it
constexpr double kToothWidth = 8.0;
constexpr double kToothDepth = 5.0;
constexpr const char* kFontFamily = "DejaVu Sans Mono";
// DejaVu Sans Mono advances 0.602 em; this size gives Font A's 12-dot cell.
constexpr double kFontPixels = 19.93;

void set_colour(cairo_t* cr, Colour c) {
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

// ---------------------------------------------------------------- geometry

// Where each block goes on its piece of paper, in dots below the piece's
// first printable row.
// Heights are 64-bit: any layout is planned without overflow before the
// picture's height is checked.
struct Piece {
    // The pointers lead into the layout's own block vector and own nothing.
    std::vector<std::pair<const Block*, std::int64_t>> placed;
    std::int64_t content_height = 0;
    bool cut = false;
};

// Must match the sums in plan_pieces. With one 34-dot line, an uncut piece is 24 + 34 + 24 = 82
// dots and a cut one 24 + 34 = 58.
std::int64_t piece_height(const Piece& piece) {
    return kPaperLeadDots + piece.content_height + (piece.cut ? 0 : kTrailingPaperDots);
}

// `pieces` is fit for drawing only when `height` is within the limit; after an early stop it
// covers just part of the layout.
struct Plan {
    std::vector<Piece> pieces;
    std::int64_t height = 0;  // of the whole picture
    bool complete = true;     // false: planning stopped early; `height` is a lower bound
};

Plan plan_pieces(const TicketLayout& layout) {
    // A piece that ends up empty after the last cut is not drawn.
    constexpr std::int64_t kEmptyPiece = kPaperLeadDots + kTrailingPaperDots + kPieceGap;
    Plan plan;
    std::vector<Piece>& pieces = plan.pieces;
    std::int64_t& height = plan.height;
    pieces.emplace_back();
    // Starts with the top margin and one whole empty piece, 24 + 72 = 96, so each block only adds
    // its dots. A single 34-dot line gives 130: margin 24, piece 82, gap 24.
    height = kBackdropPixels + kEmptyPiece;
    for (std::size_t i = 0; i < layout.blocks.size(); ++i) {
        const Block& block = layout.blocks[i];
        Piece& piece = pieces.back();
        const std::int64_t dots = paper_dots(block);
        // Feeds and cuts have nothing to draw; they only lengthen the paper and so push later
        // blocks down.
        if (std::holds_alternative<TextLine>(block) || std::holds_alternative<RasterImage>(block)) {
            piece.placed.emplace_back(&block, piece.content_height);
        }
        piece.content_height += dots;
        height += dots;
        if (std::holds_alternative<Cut>(block)) {
            // A cut piece has no trailing paper; the new piece carries it, with its own
            // lead and the gap above it.
            piece.cut = true;
            // This may move the vector's storage, so `piece` must not be used afterwards.
            pieces.emplace_back();
            height += kPaperLeadDots + kPieceGap;
        }
        // Until more paper comes, a piece just begun may yet be left out.
        const bool just_begun = pieces.back().placed.empty() && pieces.back().content_height == 0;
        // Without this allowance, a ticket ending in a cut could be refused for 72 pixels that are
        // dropped below.
        const std::int64_t at_least = just_begun ? height - kEmptyPiece : height;
        if (at_least > kMaxPictureHeight) {
            height = at_least;
            // If the block that crossed the limit was the last one, the height is exact and the
            // error need not say "at least".
            plan.complete = i + 1 == layout.blocks.size();
            return plan;
        }
    }
    // The size test keeps the first piece, so an empty layout still gives a blank sheet. A 34-dot
    // line and a cut without feed reach 96 + 34 + 48 = 178, then drop to 106: margin 24, piece 58,
    // gap 24.
    if (pieces.size() > 1 && pieces.back().placed.empty() && pieces.back().content_height == 0) {
        pieces.pop_back();
        height -= kEmptyPiece;
    }
    return plan;
}

// Expects a width of at most kPrintableDots; a wider one would give a negative offset. Centring
// divides whole numbers, so the result stays on a whole pixel: width 101 starts at 237.
int aligned_left(Alignment alignment, int width) {
    switch (alignment) {
        case Alignment::left:
            return 0;
        case Alignment::centre:
            return (kPrintableDots - width) / 2;
        case Alignment::right:
            return kPrintableDots - width;
    }
    return 0;
}

// ---------------------------------------------------------------- drawing

void paper_path(cairo_t* cr, double left, double top, double width, double height, bool cut) {
    cairo_new_path(cr);
    cairo_move_to(cr, left, top);
    cairo_line_to(cr, left + width, top);
    cairo_line_to(cr, left + width, top + height);
    if (cut) {
        // A cutter's blade leaves a fine saw-tooth edge.
        const int teeth = static_cast<int>(width / kToothWidth);
        // The tooth count is rounded down and the teeth stretched to fill the edge: 640 pixels
        // give 80 teeth of 8, a 652-pixel shadow layer 81 of about 8.05.
        const double tooth = width / teeth;
        // The path stands at the bottom right corner, so the teeth run right to left. Each goes up
        // to its notch and back down, and the last ends at the bottom left corner, ready for
        // closing.
        for (int i = teeth - 1; i >= 0; --i) {
            cairo_line_to(cr, left + (i + 0.5) * tooth, top + height - kToothDepth);
            cairo_line_to(cr, left + i * tooth, top + height);
        }
    } else {
        cairo_line_to(cr, left, top + height);
    }
    cairo_close_path(cr);
}

void draw_paper(cairo_t* cr, double top, double height, bool cut) {
    const double left = kBackdropPixels;
    const double width = kPictureWidth - 2 * kBackdropPixels;
    // A soft shadow from a few widening, faint layers.
    for (int spread = 6; spread >= 1; --spread) {
        cairo_set_source_rgba(cr, 0.0, 0.0, 0.0, 0.018);
        // Each layer reaches `spread` pixels out on every side and sits 2 pixels lower. All six
        // overlap near the sheet and add up to about 10% black, fading to a single layer at the
        // rim.
        paper_path(cr, left - spread, top - spread + 2, width + 2 * spread, height + 2 * spread,
                   cut);
        cairo_fill(cr);
    }
    set_colour(cr, kPaper);
    paper_path(cr, left, top, width, height, cut);
    // Keeps the path, which the thin outline below strokes again.
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0.0, 0.0, 0.0, 0.12);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
}

class TextPainter {
  public:
    explicit TextPainter(cairo_t* cr) : cr_(cr), layout_(pango_cairo_create_layout(cr)) {
        FontOptions options(cairo_font_options_create());
        // Hinted metrics would round advances to whole pixels and upset the fit to the 12-dot
        // cell. Grey antialiasing keeps coloured subpixel fringes out of the picture.
        cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(pango_layout_get_context(layout_.get()),
                                             options.get());
        // The layout already exists, so it has to be told that its context's options changed.
        pango_layout_context_changed(layout_.get());
    }

    // Draws the run with its cell's top left corner at (x, y); each character
    // takes exactly its cell, as on the printer.
    void draw(const TextRun& run, double x, double y) {
        FontDescription font(pango_font_description_new());
        pango_font_description_set_family(font.get(), kFontFamily);
        pango_font_description_set_weight(font.get(),
                                          run.style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_absolute_size(font.get(), kFontPixels * PANGO_SCALE);
        // The layout takes its own copy, so `font` may be freed when this call ends. Font and text
        // are set anew for each run because one layout serves them all.
        pango_layout_set_font_description(layout_.get(), font.get());
        pango_layout_set_text(layout_.get(), run.text.data(), static_cast<int>(run.text.size()));

        PangoRectangle logical{};
        pango_layout_get_extents(layout_.get(), nullptr, &logical);
        const double drawn_width = static_cast<double>(logical.width) / PANGO_SCALE;
        const double drawn_height = static_cast<double>(logical.height) / PANGO_SCALE;
        const double cells = static_cast<double>(utf8::count(run.text)) * kFontWidthDots;

        cairo_save(cr_);
        cairo_translate(cr_, x, y);
        // Cairo applies the latest transform to the glyphs first: centre in a 24-dot cell, fit to
        // the cells, then enlarge. Two characters at width scale 2 are fitted to 24 dots and come
        // out 48 wide.
        cairo_scale(cr_, run.style.width_scale, run.style.height_scale);
        // An empty run has no width to divide by.
        if (drawn_width > 0.0) {
            cairo_scale(cr_, cells / drawn_width, 1.0);
        }
        cairo_translate(cr_, 0.0, (kFontHeightDots - drawn_height) / 2.0);
        set_colour(cr_, kInk);
        pango_cairo_show_layout(cr_, layout_.get());
        cairo_restore(cr_);

        if (run.style.underline) {
            set_colour(cr_, kInk);
            // Drawn after the restore, so it stays 2 pixels thick at any scale. At height scale 2
            // it covers rows 46 and 47 of the 48-row cell.
            cairo_rectangle(cr_, x, y + kFontHeightDots * run.style.height_scale - 2,
                            cells * run.style.width_scale, 2);
            cairo_fill(cr_);
        }
    }

  private:
    cairo_t* cr_;
    Layout layout_;
};

void draw_line(TextPainter& painter, const TextLine& line, double left, double top) {
    const int tallest = line.height_dots();
    double x = left + aligned_left(line.alignment, line.width_dots());
    for (const TextRun& run : line.runs) {
        const int height = kFontHeightDots * run.style.height_scale;
        // Runs of different heights share their bottom edge: beside a 48-dot run, a 24-dot one
        // starts 24 dots lower.
        painter.draw(run, x, top + tallest - height);
        // Must advance by the same width that draw() fits the run to, or neighbouring runs would
        // overlap or part.
        x += static_cast<double>(utf8::count(run.text)) * kFontWidthDots * run.style.width_scale;
    }
}

// Dots become ink through a mask, so every dot lands on whole pixels. Dots
// past the printable width are left out, as the printer leaves them out.
void draw_raster(cairo_t* cr, const RasterImage& image, double left, double top) {
    // The limit counts source columns before enlargement: at scale 2 at most 288 are kept, which
    // fill the 576 dots. `scale_x` must be at least 1.
    const int width = std::min(image.width_dots(), kPrintableDots / image.scale_x);
    Surface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, width, image.height));
    if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) {
        return;
    }
    cairo_surface_flush(mask.get());
    unsigned char* data = cairo_image_surface_get_data(mask.get());
    const int stride = cairo_image_surface_get_stride(mask.get());
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rows are `stride` bytes apart, which can be more than `width` because cairo pads
            // them.
            data[static_cast<std::size_t>(y) * stride + x] = image.dot(x, y) ? 0xFF : 0x00;
        }
    }
    // Tells cairo that the pixels were written behind its back, so that it uses no stale copy.
    cairo_surface_mark_dirty(mask.get());

    Pattern dots(cairo_pattern_create_for_surface(mask.get()));
    // Cairo's default filter would blend neighbouring dots when enlarging; this one keeps their
    // edges hard.
    cairo_pattern_set_filter(dots.get(), CAIRO_FILTER_NEAREST);
    const double x = left + aligned_left(image.alignment, width * image.scale_x);
    cairo_save(cr);
    cairo_translate(cr, x, top);
    cairo_scale(cr, image.scale_x, image.scale_y);
    set_colour(cr, kInk);
    cairo_mask(cr, dots.get());
    cairo_restore(cr);
}

// Cairo calls this repeatedly with successive chunks of the file; `closure` is the vector that
// collects them.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

Result<std::vector<std::uint8_t>> render_ticket_png(const TicketLayout& layout) {
    using Png = Result<std::vector<std::uint8_t>>;
    if (layout.stopped) {
        return Png::fail(*layout.stopped);
    }
    const Plan plan = plan_pieces(layout);
    const std::int64_t height = plan.height;
    if (height > kMaxPictureHeight) {
        return Png::fail("the ticket is " + std::string(plan.complete ? "" : "at least ") +
                         std::to_string(height) + " pixels long; a picture holds at most " +
                         std::to_string(kMaxPictureHeight));
    }
    const std::vector<Piece>& pieces = plan.pieces;

    // The height check above makes the narrowing to int lossless.
    Surface surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPictureWidth, static_cast<int>(height)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return Png::fail(cairo_status_to_string(cairo_surface_status(surface.get())));
    }
    Context cr(cairo_create(surface.get()));
    set_colour(cr.get(), kBackdrop);
    cairo_paint(cr.get());

    TextPainter painter(cr.get());
    const double printable_left = kBackdropPixels + kPaperMarginDots;
    double piece_top = kBackdropPixels;
    for (const Piece& piece : pieces) {
        draw_paper(cr.get(), piece_top, static_cast<double>(piece_height(piece)), piece.cut);
        const double origin = piece_top + kPaperLeadDots;
        // Clips only ever shrink within a saved state, so without the matching restore the next
        // piece would be clipped away entirely.
        cairo_save(cr.get());
        cairo_rectangle(cr.get(), printable_left, origin, kPrintableDots,
                        static_cast<double>(piece.content_height));
        cairo_clip(cr.get());
        for (const auto& [block, offset] : piece.placed) {
            if (const auto* line = std::get_if<TextLine>(block)) {
                draw_line(painter, *line, printable_left, origin + static_cast<double>(offset));
            } else if (const auto* image = std::get_if<RasterImage>(block)) {
                draw_raster(cr.get(), *image, printable_left, origin + static_cast<double>(offset));
            }
        }
        cairo_restore(cr.get());
        // Repeats the planner's sum; after the last piece this equals the planned height.
        piece_top += static_cast<double>(piece_height(piece) + kPieceGap);
    }

    cairo_surface_flush(surface.get());
    // A cairo context keeps its first error and ignores later drawing, so one check here covers
    // all the calls made on it.
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
        return Png::fail(cairo_status_to_string(cairo_status(cr.get())));
    }
    std::vector<std::uint8_t> png;
    const cairo_status_t written =
        cairo_surface_write_to_png_stream(surface.get(), append_bytes, &png);
    if (written != CAIRO_STATUS_SUCCESS) {
        return Png::fail(cairo_status_to_string(written));
    }
    return Png::ok(std::move(png));
}

}  // namespace turnora::preview
