// Loading the log's faces: the files are added to a fontconfig configuration of their own
// (FcConfigAppFontAddFile) on a worker thread, so the main loop never reads or decodes
// them; the finished configuration is then handed to Pango's font map on the main thread,
// and the font descriptions name the families the files declare, in the fallback order.
// Pango leaves WOFF2 files aside (its shaper reads only plain OpenType), so each file is
// first unpacked to a TrueType file in the cache folder, once per version of the file.
#include "views/log/log_fonts.h"

#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <woff2/decode.h>
#include <woff2/output.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/app_info.h"
#include "base/atomic_file.h"
#include "log/log_font_files.h"

namespace tvn {
namespace {

constexpr double kSize = 17;  // pixels

struct Made {
  FcConfig* config = nullptr;  // owned; handed to the font map
  std::string bodyFamilies;    // "Literata,Noto Serif SC"
  std::string cjkFamilies;
};

void appendFamily(std::vector<std::string>& families, const std::string& family) {
  if (!family.empty() && std::find(families.begin(), families.end(), family) == families.end())
    families.push_back(family);
}

std::string joined(const std::vector<std::string>& families) {
  std::string out;
  for (const auto& f : families) out += (out.empty() ? "" : ",") + f;
  return out;
}

// The folder of the unpacked faces.
std::filesystem::path unpackedFolder() {
  const char* cache = g_get_user_cache_dir();
  return std::filesystem::path(cache ? cache : "/tmp") / "tavrin" / "log-fonts";
}

// The plain OpenType form of a WOFF2 file, unpacked when the cache lacks this version of it;
// none when the file cannot be read or is not WOFF2.
std::optional<std::filesystem::path> unpacked(const std::filesystem::path& woff2) {
  std::error_code error;
  const auto size = std::filesystem::file_size(woff2, error);
  if (error) return std::nullopt;
  const auto changed = std::filesystem::last_write_time(woff2, error).time_since_epoch().count();
  if (error) return std::nullopt;
  const std::filesystem::path out =
      unpackedFolder() /
      (woff2.stem().string() + "-" + std::to_string(size) + "-" + std::to_string(changed) + ".ttf");
  if (std::filesystem::exists(out, error)) return out;
  std::ifstream in(woff2, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  if (!in) return std::nullopt;
  const std::string data = bytes.str();
  const auto* start = reinterpret_cast<const uint8_t*>(data.data());
  std::string font(
      std::min(woff2::ComputeWOFF2FinalSize(start, data.size()), woff2::kDefaultMaxSize), '\0');
  woff2::WOFF2StringOut sink(&font);
  if (!woff2::ConvertWOFF2ToTTF(start, data.size(), &sink)) return std::nullopt;
  font.resize(sink.Size());
  std::filesystem::create_directories(unpackedFolder(), error);
  if (error || !writeFileAtomically(out, font)) return std::nullopt;
  return out;
}

// Runs on the worker thread; touches only the files and its own configuration.
std::optional<Made> make(const std::filesystem::path& assets) {
  auto files = LogFontFiles::find(assets);
  if (!files) return std::nullopt;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return std::nullopt;
  // The unpacked file of each given one.
  std::map<std::string, std::string> unpackedOf;
  auto add = [&](const std::filesystem::path& file) {
    auto plain = unpacked(file);
    if (!plain) return;
    unpackedOf[file.string()] = plain->string();
    FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(plain->c_str()));
  };
  // The family each added file declares, by file.
  std::map<std::string, std::string> familyOf;
  auto readFamilies = [&] {
    FcFontSet* set = FcConfigGetFonts(config, FcSetApplication);
    for (int i = 0; set && i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      FcChar8* family = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
          FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
        familyOf.try_emplace(reinterpret_cast<const char*>(file),
                             reinterpret_cast<const char*>(family));
    }
  };
  add(files->latin);
  for (const auto& f : files->latinExt) add(f);
  for (const auto& f : files->cjk) add(f);
  readFamilies();

  auto family = [&](const std::filesystem::path& file) {
    auto plain = unpackedOf.find(file.string());
    if (plain == unpackedOf.end()) return std::string();
    auto found = familyOf.find(plain->second);
    return found == familyOf.end() ? std::string() : found->second;
  };
  std::vector<std::string> latin, cjk;
  appendFamily(latin, family(files->latin));
  for (const auto& f : files->cjk) appendFamily(cjk, family(f));
  if (latin.empty() || cjk.empty()) {  // unreadable or malformed files
    FcConfigDestroy(config);
    return std::nullopt;
  }
  for (const auto& f : files->latinExt) appendFamily(latin, family(f));
  for (const auto& f : cjk) appendFamily(latin, f);
  return Made{config, joined(latin), joined(cjk)};
}

Pango::FontDescription described(const std::string& families) {
  Pango::FontDescription face;
  face.set_family(families);
  face.set_absolute_size(kSize * PANGO_SCALE);
  return face;
}

}  // namespace

struct LogFonts::Loading {
  LogFonts* fonts;
  std::shared_ptr<bool> alive;
  std::optional<Made> made;
};

LogFonts& LogFonts::shared() {
  static LogFonts* fonts = new LogFonts(AppInfo::resourceDir() / "editor" / "assets");
  return *fonts;
}

LogFonts::LogFonts(std::filesystem::path assets) : assets_(std::move(assets)) {}

LogFonts::~LogFonts() {
  *alive_ = false;
}

const Pango::FontDescription& LogFonts::fallback() {
  static const Pango::FontDescription face = described("serif");
  return face;
}

void LogFonts::load() {
  if (started_) return;
  started_ = true;
  auto* loading = new Loading{this, alive_, std::nullopt};
  std::thread([loading, assets = assets_] {
    loading->made = make(assets);
    // Through the main loop, always: invoking the default context from here could run the
    // callback on this thread while the main thread is between iterations.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          std::unique_ptr<Loading> done(static_cast<Loading*>(data));
          if (!*done->alive) {
            if (done->made) FcConfigDestroy(done->made->config);
            return G_SOURCE_REMOVE;
          }
          LogFonts& fonts = *done->fonts;
          fonts.finished_ = true;
          if (!done->made) return G_SOURCE_REMOVE;
          // A font map of the log's own: the desktop's fonts plus the log's faces. The
          // shared map keeps the configuration it started with.
          PangoFontMap* map = pango_cairo_font_map_new();
          if (!PANGO_IS_FC_FONT_MAP(map)) {
            g_object_unref(map);
            FcConfigDestroy(done->made->config);
            return G_SOURCE_REMOVE;
          }
          pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), done->made->config);
          FcConfigDestroy(done->made->config);  // the font map keeps its own reference
          fonts.fontMap_ = Glib::wrap(map);
          fonts.body_ = described(done->made->bodyFamilies);
          fonts.cjk_ = described(done->made->cjkFamilies);
          fonts.changed_.emit();
          return G_SOURCE_REMOVE;
        },
        loading, nullptr);
  }).detach();
}

void LogFonts::style(const Glib::RefPtr<Gtk::TextBuffer>& buffer) const {
  auto table = buffer->get_tag_table();
  auto faceTag = table->lookup("tvn-log-face");
  if (!faceTag) {
    faceTag = Gtk::TextBuffer::Tag::create("tvn-log-face");
    table->add(faceTag);
  }
  auto cjkTag = table->lookup("tvn-log-cjk");
  if (!cjkTag) {
    cjkTag = Gtk::TextBuffer::Tag::create("tvn-log-cjk");
    table->add(cjkTag);  // added later, so it wins over the face
  }
  faceTag->property_font_desc() = face();
  buffer->remove_tag(cjkTag, buffer->begin(), buffer->end());
  buffer->apply_tag(faceTag, buffer->begin(), buffer->end());
  if (!cjk_) return;
  cjkTag->property_font_desc() = *cjk_;
  const Glib::ustring text = buffer->get_text(true);
  for (auto [begin, end] : LogFontFiles::punctRanges(text.raw()))
    buffer->apply_tag(cjkTag, buffer->get_iter_at_offset(begin), buffer->get_iter_at_offset(end));
}

void LogFonts::use(Gtk::Widget& widget) const {
  if (fontMap_ && widget.get_font_map() != fontMap_) widget.set_font_map(fontMap_);
}

int LogFonts::lineHeight(const Glib::RefPtr<Pango::Context>& context) const {
  const Pango::FontDescription current = face();
  // Every row of a long list asks, with the same fonts: the last answer serves while the
  // font map, the language and the face stay.
  PangoFontMap* map = pango_context_get_font_map(context->gobj());
  PangoLanguage* language = pango_context_get_language(context->gobj());
  const guint faceHash = current.hash();
  if (lastHeight_ && lastHeight_->map->gobj() == map && lastHeight_->language == language &&
      lastHeight_->face == faceHash)
    return lastHeight_->height;
  PangoFontMetrics* metrics = pango_context_get_metrics(context->gobj(), current.gobj(), nullptr);
  if (!metrics) return static_cast<int>(std::ceil(kSize * 1.2));
  int height = pango_font_metrics_get_height(metrics);
  if (height <= 0)
    height = pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics);
  pango_font_metrics_unref(metrics);
  const int pixels = static_cast<int>(std::ceil(static_cast<double>(height) / PANGO_SCALE));
  lastHeight_ = LastHeight{Glib::wrap(map, true), language, faceHash, pixels};
  return pixels;
}

}  // namespace tvn
