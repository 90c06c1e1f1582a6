/*
 * Writes the guide picture, plain or as a transparent overlay: the refusals that need no rendering
 * come first, then the picture is rendered and saved, and an exception on the way becomes one line
 * and kExitFailed.
 */
#include "kit/render/guide.h"
#include "kit/commands/commands.h"
#include "kit/commands/output.h"
#include "kit/commands/reasons.h"
#include "platform/errors.h"

namespace dravex::kit {

int Guide(const Output& out, std::ostream& err, bool overlay) {
  // A 24-bit BMP has no alpha: an overlay in one would hide the painting.
  if (overlay && !IsPngPath(out.path)) {
    err << LineStart("guide") << out.path
        << " does not end in .png: --overlay writes a PNG picture, for its transparency, which a "
           "BMP has not; nothing written\n";
    return kExitFailed;
  }
  if (RefusedAsExisting("guide", out, err)) return kExitFailed;
  try {
    const bool saved = overlay ? Save("guide", RenderGuideOverlay(), out, err)
                               : Save("guide", RenderGuide(), out, err);
    // A false here means that Save has already printed its refusal line, so nothing is added.
    return saved ? kExitOk : kExitFailed;
  } catch (const Exception& error) {
    err << LineStart("guide") << FileNotWritten(error, out.path) << "\n";
    return kExitFailed;
  }
}

}  // namespace dravex::kit
