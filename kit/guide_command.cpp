/*
 * Renders the guide and saves it to a path; an Exception from either step becomes an error line
 * and kExitFailed.
 */
#include "kit/commands.h"
#include "kit/guide.h"
#include "platform/errors.h"

namespace dravex::kit {

int Guide(const std::string& out_path, std::ostream& err) {
  try {
    RenderGuide().SaveToFile(out_path);
    return kExitOk;
  } catch (const Exception& error) {
    err << "dravex-kit guide: " << error.Message() << "\n";
    return kExitFailed;
  }
}

}  // namespace dravex::kit
