#pragma once
// The main window's bar: every band, tool, caption, tip and initial state,
// from one table.

namespace pw::widgets {
class CommandBar;
}

namespace pagewright::shell {

// Builds the bands and tools into bar and applies the initial states.
void buildMainBar(pw::widgets::CommandBar& bar);

}  // namespace pagewright::shell
