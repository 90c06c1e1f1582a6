#include "kit/render/guide.h"
#include "kit/commands/commands.h"
#include "kit/commands/output.h"
#include "kit/commands/reasons.h"
#include "platform/errors.h"

namespace dravex::kit {

int Guide(const Output& out, std::ostream& err) {
  if (RefusedAsExisting("guide", out, err)) return kExitFailed;
  try {
    return Save("guide", RenderGuide(), out, err) ? kExitOk : kExitFailed;
  } catch (const Exception& error) {
    err << LineStart("guide") << FileNotWritten(error, out.path) << "\n";
    return kExitFailed;
  }
}

}  // namespace dravex::kit
