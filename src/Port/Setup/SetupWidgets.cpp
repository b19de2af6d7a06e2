/*
 * Draws the setup screen's own widgets and supplies its fonts, colours and the callback of the
 * file dialog. The shapes go straight into ImGui's draw list, with invisible or empty items
 * reserving their space, and their sizes follow the current font so that they grow with the
 * display scale. The style and fonts are set up together and again whenever the scale changes. The
 * dialog callback touches no ImGui state; it only leaves paths or an error for the screen to
 * collect.
 */
#include "Port/Setup/SetupWidgets.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "Port/Setup/SetupPages.h"

namespace Port {

namespace {

// Tried from first to last; the first file that opens and loads is used.
const char* const kRegularFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf", "C:/Windows/Fonts/segoeui.ttf", "C:/Windows/Fonts/arial.ttf"};
const char* const kBoldFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf", "C:/Windows/Fonts/segoeuib.ttf", "C:/Windows/Fonts/arialbd.ttf"};

ImFont* LoadFirstFont(ImGuiIO& io, const char* const* list, std::size_t count, float pixelSize, float density) {
  for (std::size_t i = 0; i < count; ++i) {
    // Opening the file first skips missing paths quietly, since ImGui treats a font file it cannot
    // load as a usage error.
    std::FILE* file = std::fopen(list[i], "rb");
    if (!file) continue;
    std::fclose(file);
    ImFontConfig config;
    // Rasterizes the glyphs more finely for high-density displays without changing their layout
    // size.
    config.RasterizerDensity = density;
    if (ImFont* font = io.Fonts->AddFontFromFileTTF(list[i], pixelSize, &config)) return font;
  }
  return nullptr;
}

ImU32 Colour(const ImVec4& c) { return ImGui::ColorConvertFloat4ToU32(c); }

}  // namespace

void ApplySetupStyle(float scale) {
  ImGuiStyle& style = ImGui::GetStyle();
  // Starts from the defaults each time. ScaleAllSizes multiplies the present values, so a second
  // call on an already scaled style would scale it twice.
  style = ImGuiStyle();
  ImGui::StyleColorsDark(&style);
  style.ScaleAllSizes(scale);
  // These values replace the ones scaled above and therefore carry the scale themselves: at 1.5
  // the window padding is 48 by 39.
  style.WindowPadding = ImVec2(32 * scale, 26 * scale);
  style.FramePadding = ImVec2(14 * scale, 8 * scale);
  style.FrameRounding = 6 * scale;
  style.ChildRounding = 10 * scale;
  style.ItemSpacing = ImVec2(10 * scale, 9 * scale);
  ImVec4* c = style.Colors;
  c[ImGuiCol_Text] = ImVec4(0.93f, 0.90f, 0.84f, 1.0f);
  c[ImGuiCol_TextDisabled] = ImVec4(0.62f, 0.58f, 0.52f, 1.0f);
  c[ImGuiCol_WindowBg] = ImVec4(0.075f, 0.068f, 0.058f, 1.0f);
  c[ImGuiCol_ChildBg] = ImVec4(0.115f, 0.104f, 0.09f, 1.0f);
  c[ImGuiCol_FrameBg] = ImVec4(0.17f, 0.155f, 0.13f, 1.0f);
  c[ImGuiCol_Button] = ImVec4(0.55f, 0.13f, 0.10f, 1.0f);
  c[ImGuiCol_ButtonHovered] = ImVec4(0.70f, 0.17f, 0.12f, 1.0f);
  c[ImGuiCol_ButtonActive] = ImVec4(0.82f, 0.22f, 0.14f, 1.0f);
  c[ImGuiCol_Header] = ImVec4(0.20f, 0.18f, 0.15f, 1.0f);
  c[ImGuiCol_HeaderHovered] = ImVec4(0.26f, 0.23f, 0.19f, 1.0f);
  c[ImGuiCol_HeaderActive] = ImVec4(0.30f, 0.27f, 0.22f, 1.0f);
  c[ImGuiCol_Separator] = ImVec4(0.30f, 0.26f, 0.20f, 1.0f);
  c[ImGuiCol_PlotHistogram] = ImVec4(0.78f, 0.16f, 0.12f, 1.0f);
}

// A missing bold font falls back to a regular one; null comes back only when neither list yields a
// font.
ImFont* LoadSystemFont(ImGuiIO& io, float pixelSize, float density, bool bold) {
  if (bold) {
    if (ImFont* font = LoadFirstFont(io, kBoldFonts, std::size(kBoldFonts), pixelSize, density)) return font;
  }
  return LoadFirstFont(io, kRegularFonts, std::size(kRegularFonts), pixelSize, density);
}

SetupFonts LoadSetupFonts(ImGuiIO& io, float scale, float density) {
  // Invalidates every ImFont pointer handed out before, so the caller must use the returned set
  // from here on.
  io.Fonts->Clear();
  SetupFonts fonts;
  // Loaded first because ImGui uses the first font of the atlas as its default.
  fonts.body = LoadSystemFont(io, 18 * scale, density, false);
  fonts.title = LoadSystemFont(io, 46 * scale, density, true);
  fonts.heading = LoadSystemFont(io, 23 * scale, density, true);
  // Only the body gets ImGui's built-in font as a replacement; title and heading may stay null,
  // which the callers check for.
  if (!fonts.body) {
    ImFontConfig config;
    config.SizePixels = 13 * scale;
    config.RasterizerDensity = density;
    fonts.body = io.Fonts->AddFontDefault(&config);
  }
  return fonts;
}

// Draws a disc with a tick for kind 0, an exclamation mark for kind 1 and a cross for any other
// value, then the text beside it. The mark is drawn from lines, so it needs no glyph from the
// font.
void DrawStatusLine(int kind, const char* text) {
  const float fs = ImGui::GetFontSize();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const ImVec2 c(pos.x + 0.5f * fs, pos.y + 0.5f * fs);
  const float d = 0.22f * fs;
  // The lower limit keeps the strokes visible at small font sizes.
  const float t = std::max(0.11f * fs, 1.5f);
  const ImVec4& disc = kind == 0 ? SetupPalette::kGreen : kind == 1 ? SetupPalette::kAmber : SetupPalette::kAccentRed;
  draw->AddCircleFilled(c, 0.48f * fs, Colour(disc));
  const ImU32 mark = IM_COL32(20, 18, 15, 255);
  if (kind == 0) {
    const ImVec2 mid(c.x - 0.25f * d, c.y + 0.8f * d);
    draw->AddLine(ImVec2(c.x - d, c.y), mid, mark, t);
    draw->AddLine(mid, ImVec2(c.x + 1.1f * d, c.y - d), mark, t);
  } else if (kind == 1) {
    draw->AddLine(ImVec2(c.x, c.y + 0.3f * d), ImVec2(c.x, c.y - 1.2f * d), mark, t);
    draw->AddCircleFilled(ImVec2(c.x, c.y + d), 0.7f * t, mark);
  } else {
    draw->AddLine(ImVec2(c.x - d, c.y - d), ImVec2(c.x + d, c.y + d), mark, t);
    draw->AddLine(ImVec2(c.x - d, c.y + d), ImVec2(c.x + d, c.y - d), mark, t);
  }
  // Drawing into the list does not move the cursor, so this reserves the disc's square before the
  // text follows on the same line.
  ImGui::Dummy(ImVec2(fs, fs));
  ImGui::SameLine(0.0f, 0.6f * fs);
  ImGui::TextWrapped("%s", text);
}

bool WideButton(const char* label) {
  const float fs = ImGui::GetFontSize();
  const ImGuiStyle& style = ImGui::GetStyle();
  // At least eleven font heights wide, so short labels get buttons of equal width: 198 at a font
  // size of 18.
  const float width = std::max(ImGui::CalcTextSize(label).x + 4 * style.FramePadding.x, 11 * fs);
  const float height = 1.5f * ImGui::GetFrameHeight();
  return ImGui::Button(label, ImVec2(width, height));
}

// Fills the remaining card space with a clickable area and returns whether it was clicked. Dropped
// files do not pass through here; dragging only changes the look and the label.
bool DrawDropZone(bool dragging, ImFont* labelFont, const char* label) {
  const float fs = ImGui::GetFontSize();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const ImVec2 size(avail.x, std::max(avail.y, 8 * fs));
  const ImVec2 p = ImGui::GetCursorScreenPos();
  // ImGui does not accept a button of zero width, which a very narrow window could otherwise ask
  // for.
  const bool clicked = ImGui::InvisibleButton("drop", ImVec2(std::max(size.x, 1.0f), size.y));
  const bool lit = ImGui::IsItemHovered() || dragging;

  ImDrawList* draw = ImGui::GetWindowDrawList();
  const float r = 0.8f * fs;
  draw->AddRectFilled(p, ImVec2(p.x + size.x, p.y + size.y),
                      lit ? Colour(ImVec4(0.20f, 0.12f, 0.09f, 1)) : Colour(ImVec4(0.14f, 0.125f, 0.105f, 1)), r);

  const ImU32 border = lit ? Colour(SetupPalette::kAmber) : Colour(ImVec4(0.45f, 0.38f, 0.30f, 1));
  const float L = p.x + 2, T = p.y + 2, R = p.x + size.x - 2, B = p.y + size.y - 2;
  const float step = 1.4f * fs;
  const float dash = 0.7f * fs;
  // Dashes start after the rounded corner and the last is cut at the next one. At a font size of
  // 20 each dash is 14 long, followed by a gap of 14.
  for (float x = L + r; x < R - r; x += step) {
    const float end = std::min(x + dash, R - r);
    draw->AddLine(ImVec2(x, T), ImVec2(end, T), border, 2.0f);
    draw->AddLine(ImVec2(x, B), ImVec2(end, B), border, 2.0f);
  }
  for (float y = T + r; y < B - r; y += step) {
    const float end = std::min(y + dash, B - r);
    draw->AddLine(ImVec2(L, y), ImVec2(L, end), border, 2.0f);
    draw->AddLine(ImVec2(R, y), ImVec2(R, end), border, 2.0f);
  }
  const float pi = 3.14159265358979f;
  // Angles run clockwise because y grows downwards, so pi to 1.5 pi is the top left corner.
  const struct { float cx, cy, a0, a1; } corners[] = {
      {L + r, T + r, pi, 1.5f * pi}, {R - r, T + r, 1.5f * pi, 2 * pi},
      {L + r, B - r, 0.5f * pi, pi}, {R - r, B - r, 0.0f, 0.5f * pi}};
  for (const auto& corner : corners) {
    draw->PathArcTo(ImVec2(corner.cx, corner.cy), r, corner.a0, corner.a1, 8);
    draw->PathStroke(border, ImDrawFlags_None, 2.0f);
  }

  ImFont* font = labelFont ? labelFont : ImGui::GetFont();
  // The label may use a larger font than the hint, so its height F is kept apart from fs.
  const float F = labelFont ? labelFont->LegacySize : ImGui::GetFontSize();
  const float E = p.x + size.x / 2;
  // Height of icon, label and hint together, used to centre them. With fs 18 and F 23 it is 57.6 +
  // 31.05 + 18 = 106.65, so a zone 200 high starts the icon about 46.7 below its top.
  const float blockHeight = 3.2f * fs + 1.35f * F + fs;
  const float D = p.y + (size.y - blockHeight) / 2;
  const float H = D + 1.1f * fs;
  const ImU32 icon = lit ? Colour(SetupPalette::kAmber) : Colour(SetupPalette::kMutedGrey);
  draw->AddLine(ImVec2(E, D), ImVec2(E, H + 0.6f * fs), icon, 3.0f);
  draw->AddTriangleFilled(ImVec2(E - 0.6f * fs, H + 0.2f * fs), ImVec2(E + 0.6f * fs, H + 0.2f * fs),
                          ImVec2(E, H + 0.95f * fs), icon);
  draw->AddLine(ImVec2(E - 1.3f * fs, H + 1.25f * fs), ImVec2(E + 1.3f * fs, H + 1.25f * fs), icon, 3.0f);

  const char* shown = dragging ? "Drop it!" : label;
  const ImVec2 labelSize = font->CalcTextSizeA(F, FLT_MAX, 0.0f, shown);
  draw->AddText(font, F, ImVec2(E - labelSize.x / 2, D + 3.2f * fs), Colour(SetupPalette::kText), shown);
  const char* hint = "or click to choose the file   (.apk, or a .xapk / .apks bundle)";
  const ImVec2 hintSize = ImGui::CalcTextSize(hint);
  draw->AddText(ImVec2(E - hintSize.x / 2, D + 3.2f * fs + 1.35f * F), Colour(SetupPalette::kMutedGrey), hint);
  return clicked;
}

// CheckCardLines decides all the wording and the note's colour from the item; this only draws it.
void DrawCheckCard(const SetupInternal::SetupItem& item) {
  const SetupInternal::CardLines card = SetupInternal::CheckCardLines(item);
  ImGui::PushStyleColor(ImGuiCol_Text, SetupPalette::kMutedGrey);
  ImGui::TextWrapped("%s", card.fileLine.c_str());
  ImGui::PopStyleColor();
  for (const SetupInternal::StatusLine& line : card.lines) DrawStatusLine(line.kind, line.text.c_str());
  if (!card.note.empty()) {
    const ImVec4& colour = card.noteColour == SetupInternal::NoteSalmon  ? SetupPalette::kSalmon
                           : card.noteColour == SetupInternal::NoteAmber ? SetupPalette::kAmber
                                                                         : SetupPalette::kMutedGrey;
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextWrapped("%s", card.note.c_str());
    ImGui::PopStyleColor();
  }
}

void OnFileDialogDone(void* userData, const char* const* fileList, int /*filter*/) {
  // Takes over the heap reference made by NewDialogUserData, so it is released on every way out.
  // If the screen has closed meanwhile, this may be the last reference and the answer goes with
  // it.
  std::unique_ptr<std::shared_ptr<SetupInternal::DialogPicks>> handle(
      static_cast<std::shared_ptr<SetupInternal::DialogPicks>*>(userData));
  if (!handle || !*handle) return;
  SetupInternal::DialogPicks& picks = **handle;
  // SDL may call this on another thread while the screen reads the same fields.
  std::lock_guard<std::mutex> lock(picks.pickLock);
  // A null list means an error. A cancelled dialog gives an empty list, for which the loop adds
  // nothing. The paths are copied because SDL's list is valid only during the call.
  if (fileList) {
    for (const char* const* path = fileList; *path; ++path) picks.pickedPaths.emplace_back(*path);
  } else {
    picks.dialogError = SetupInternal::FileDialogErrorText(SDL_GetError());
  }
}

}  // namespace Port
