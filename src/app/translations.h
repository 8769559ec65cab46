#pragma once
// Qt's own texts (standard buttons, file dialogs, context menus of text boxes) in Chinese.

namespace qv::app {

// Loads Qt's Chinese translations into the running application; false when they are not
// installed (the program then still runs, with Qt's English texts).
bool loadQtTranslations();

}  // namespace qv::app
