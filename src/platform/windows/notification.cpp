#include "platform/notification.h"

#include "platform/process.h"
#include "platform/windows/system_call.h"

namespace kov::platform {
namespace {

constexpr const char* NOTICE_SCRIPT = R"script(
Add-Type -AssemblyName System.Windows.Forms
Add-Type -AssemblyName System.Drawing
[System.Media.SystemSounds]::Asterisk.Play()
$f = New-Object System.Windows.Forms.Form
$f.Text = ' '
$f.Icon = [System.Drawing.SystemIcons]::Information
$f.FormBorderStyle = 'FixedToolWindow'
$f.StartPosition = 'Manual'
$f.TopMost = $true
$f.ShowInTaskbar = $false
$f.Width = 280
$f.Height = 96
$area = [System.Windows.Forms.Screen]::PrimaryScreen.WorkingArea
$f.Left = $area.Right - $f.Width - 16
$f.Top = $area.Bottom - $f.Height - 16
$l = New-Object System.Windows.Forms.Label
$l.Text = 'Something arrived.'
$l.AutoSize = $true
$l.Left = 16
$l.Top = 28
$f.Controls.Add($l)
$timer = New-Object System.Windows.Forms.Timer
$timer.Interval = 4000
$timer.Add_Tick({ $f.Close() })
$timer.Start()
[System.Windows.Forms.Application]::Run($f)
)script";

}  // namespace

void show_arrival_notice() {
    // By its full path: a bare name would also find a program of that name in the current folder.
    wchar_t system_folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system_folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    const Path program = Path(system_folder) / "WindowsPowerShell" / "v1.0" / "powershell.exe";
    const std::string arguments[] = {"-NoProfile", "-NonInteractive", "-WindowStyle",
                                     "Hidden",     "-Command",        NOTICE_SCRIPT};
    ignore_failure(start_program(program, arguments));
}

}  // namespace kov::platform
