#pragma once

// What assistive technology finds on the office's controls (buttons, mark boxes, the seal, menu
// items). Qt Quick 6.4 reports a disabled control as enabled and carries out the action of a
// hidden or disabled one, so these controls are given an interface of their own: it reports them
// disabled and invisible as they are, and acts only when a pointer could act on the control.
namespace AccessibleControl {
// Puts the office's interface before Qt Quick's for controls; safe to call again.
void install();
}
