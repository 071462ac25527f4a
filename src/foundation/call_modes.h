// Small option types shared by many calls, so that a call reads
// `CheckConnection(client, TReport::Silent)` instead of a bare flag.
#pragma once

// Whether a failure or question is shown to the user or only returned.
enum class TReport { Show, Silent };
// Whether the caller blocks until the service has answered.
enum class TWait { NoWait, Wait };
