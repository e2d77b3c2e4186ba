// The fontconfig configurations built in this process so far (font_config_count.cpp).
#pragma once

namespace kvo::ui::testing {

int FontConfigBuilds();

} // namespace kvo::ui::testing
