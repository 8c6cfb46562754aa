// The tooltip control on Qt's tooltips: each tool window's widget carries
// the text, and Qt shows it when the pointer rests there.
#include "platform/tooltips.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/dialogs.h"
#include "platform/qt_bridge.h"
#include "platform/text.h"
#include "platform/ui_thread.h"
#include "platform/window_internal.h"
#include "platform/windows.h"

namespace platform {

namespace {

// The plain text as the tool was given it, beside the widget's tooltip
// (which is markup, so a long text wraps).
constexpr const char* kPlainTip = "zandelle-tooltip";

// The tool windows of each tooltip window. UI thread only.
std::map<HWND, std::vector<HWND>>& Tools() {
    static auto* tools = new std::map<HWND, std::vector<HWND>>;
    return *tools;
}

void SetTip(HWND tool, const QString& text, bool always) {
    QWidget* widget = detail::WindowWidget(tool);
    if (widget == nullptr) return;
    widget->setProperty(kPlainTip, text);
    widget->setToolTip(text.isEmpty() ? QString() : QStringLiteral("<p>") + text.toHtmlEscaped() + "</p>");
    if (always) widget->setAttribute(Qt::WA_AlwaysShowToolTips);
}

LRESULT TooltipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case TTM_ADDTOOLW:
    case TTM_UPDATETIPTEXTW: {
        const auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
        if (info == nullptr || info->cbSize < sizeof(TOOLINFOW) || !(info->uFlags & TTF_IDISHWND)) return FALSE;
        const HWND tool = reinterpret_cast<HWND>(info->uId);
        if (detail::WindowWidget(tool) == nullptr) return FALSE;
        std::vector<HWND>& tools = Tools()[hwnd];
        if (std::find(tools.begin(), tools.end(), tool) == tools.end()) {
            if (msg == TTM_UPDATETIPTEXTW) return FALSE;  // not a tool of this tooltip
            tools.push_back(tool);
        }
        const std::u16string_view text = info->lpszText != nullptr ? WideView(info->lpszText) : u"";
        const bool always = (static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & TTS_ALWAYSTIP) != 0;
        SetTip(tool, QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())), always);
        return TRUE;
    }
    case TTM_DELTOOLW: {
        const auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
        if (info == nullptr) return 0;
        const HWND tool = reinterpret_cast<HWND>(info->uId);
        std::erase(Tools()[hwnd], tool);
        SetTip(tool, QString(), false);
        return 0;
    }
    case WM_DESTROY: {
        auto it = Tools().find(hwnd);
        if (it == Tools().end()) return 0;
        for (HWND tool : it->second) SetTip(tool, QString(), false);
        Tools().erase(it);
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
    if (picce == nullptr || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
    if (picce->dwICC & (ICC_BAR_CLASSES | ICC_TAB_CLASSES | ICC_WIN95_CLASSES))
        detail::RegisterSystemClass(TOOLTIPS_CLASSW, TooltipProc);
    return TRUE;
}

QString ToolTipOf(HWND window) {
    QString text;
    RunOnUiThread([&] {
        if (QWidget* widget = detail::WindowWidget(window)) text = widget->property(kPlainTip).toString();
    });
    return text;
}

}  // namespace platform
