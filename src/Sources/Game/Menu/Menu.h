#pragma once
// The menu object (the parts the platform layer reads).

class Menu {
 public:
  static Menu* GetInstance();

  // Popup 96 is showing (it holds looking mode off in the first build).
  bool IsPopupShown(int popup) const { return popup == 96 && m_popup96Shown; }

  bool m_popup96Shown = false;
};
