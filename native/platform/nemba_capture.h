#pragma once
// The platform capture module: the built-in microphone, system audio and the
// permission readings, behind plain C functions. Success is 1, failure 0;
// sample rates are in Hz, 0 for none. Every call blocks its caller for a
// bounded time only (each wait on the sound server has a deadline).
//
// On this platform (PulseAudio):
// - the built-in microphone is the first non-monitor source whose
//   device.form_factor is "internal", else the first non-monitor source on the
//   "pci" or "platform" bus; a monitor source is never a microphone;
// - "default input" means the source our own streams open; the server's
//   default source, which other programs use, is never changed;
// - system audio is a record stream on the monitor of the server's default
//   sink, moved along when the default sink changes.
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Called with mono 32-bit float samples, valid only during the call. Calls
// for one capturer come from one thread, one at a time, and must return
// quickly.
typedef void (*nemba_frame_callback)(void* user_data, const float* samples, size_t frames,
                                     uint32_t sample_rate);

typedef struct nemba_sysaudio_capturer nemba_sysaudio_capturer;

// System audio. The caller owns the handle and must end it with
// nemba_sysaudio_destroy, which stops the capture before it returns; the
// callback's user data must stay valid until then.
nemba_sysaudio_capturer* nemba_sysaudio_create(void);
void nemba_sysaudio_set_callback(nemba_sysaudio_capturer* capturer, nemba_frame_callback callback,
                                 void* user_data);
int nemba_sysaudio_start(nemba_sysaudio_capturer* capturer);
void nemba_sysaudio_stop(nemba_sysaudio_capturer* capturer);
void nemba_sysaudio_destroy(nemba_sysaudio_capturer* capturer);
// Writes the capturer's diagnostics text (always terminated, cut to size).
void nemba_sysaudio_diagnostics(nemba_sysaudio_capturer* capturer, char* buffer, size_t size);

// Permissions. Microphone status: 0 not determined, 1 restricted, 2 denied,
// 3 authorised.
int nemba_sysaudio_permission_status(void);
int nemba_sysaudio_request_permission(void);
int nemba_mic_permission_status(void);
void nemba_mic_request_permission(void);

// The built-in microphone.
uint32_t nemba_builtin_input_sample_rate(void);
uint32_t nemba_set_builtin_input_sample_rate(uint32_t rate);
int nemba_force_builtin_default_input(void);
int nemba_builtin_input_device_name(char* buffer, size_t size);

// For the meeting detector: whether any stream records from the server's
// default source. Returns 1 and sets *running (0 or 1) when it could be read;
// 0 when there is no reading (no server, no default source, or the default
// source is a monitor).
int nemba_default_input_running_somewhere(int* running);

#ifdef __cplusplus
}
#endif
