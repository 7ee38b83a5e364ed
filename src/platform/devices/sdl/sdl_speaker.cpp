// The speaker: the program's tones as a square wave through SDL audio, in
// stereo where the output has two channels. The audio device is opened at
// the first tone and closed again after a while of silence, so a silent
// program has no audio thread at all. Each change of pitch is stamped when
// the program makes it and lands on the sample a fixed delay later, so a
// tone lasts exactly as long as the program kept it on, with a 2 ms ramp at
// each end.
//
// A tone's pan shares its power between the channels (a quarter circle from
// full left to full right), scaled so that a centred tone has the level of
// the mono one on each channel; a mono output plays every tone centred.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "platform/devices/sdl/sdl_internal.h"

namespace {

constexpr int tone_event_capacity = 256;
constexpr double ramp_seconds = 0.002;
constexpr double tone_amplitude = 0.12 * 32767;
// Silence after which the audio device is closed: long enough for the
// beeps of a session of key presses to share one opening.
constexpr Uint64 idle_close_ms = 10000;

// A change of the speaker: a new pitch (hz > 0) with its pan, or silence
// (hz 0), stamped with the performance counter when the program asked for
// it.
struct tone_event {
    Uint64 at;
    unsigned hz;
    int pan;
};

// The levels of the left and right channels for a pan of -100 to 100.
struct channel_levels {
    double left;
    double right;
};

channel_levels levels_of(int pan) {
    const double angle = (pan + 100) / 200.0 * (std::numbers::pi / 2);
    return {std::sqrt(2.0) * std::cos(angle), std::sqrt(2.0) * std::sin(angle)};
}

// The events are shared with the audio callback under SDL's audio lock; the
// rest below them belongs to the callback.
struct speaker_state {
    bool subsystem = false;   // SDL's audio subsystem is up
    bool unavailable = false; // it could not be brought up: no sound at all
    SDL_AudioDeviceID audio = 0;
    int sample_rate = 0;
    int channels = 1;
    Uint64 ticks_per_second = 1;
    Uint64 audio_delay = 0; // ticks between a change and the sample it lands on
    Uint64 close_at = 0;    // SDL_GetTicks64 ms at which to close, 0 none
    tone_event events[tone_event_capacity] = {};
    int event_head = 0;
    int event_count = 0;
    bool anchored = false;
    Uint64 anchor_time = 0;   // counter value of sample anchor_sample
    Uint64 anchor_sample = 0; // sample index at the anchor
    Uint64 next_sample = 0;   // index of the next sample to render
    unsigned hz = 0;          // pitch of the tone being played
    bool on = false;
    double phase = 0;
    double gain = 0;
    channel_levels target{1, 1}; // the pan of the tone being played
    channel_levels level{1, 1};  // gliding to the target over a ramp
};
speaker_state sp;

Uint64 now_ticks() {
    return SDL_GetPerformanceCounter();
}

Sint64 sample_of(Uint64 t) {
    double dt = static_cast<double>(static_cast<Sint64>(t - sp.anchor_time));
    return static_cast<Sint64>(sp.anchor_sample) +
           static_cast<Sint64>(
               std::floor(dt * sp.sample_rate / static_cast<double>(sp.ticks_per_second)));
}

Uint64 time_of(Uint64 sample) {
    double ds = static_cast<double>(static_cast<Sint64>(sample - sp.anchor_sample));
    return sp.anchor_time + static_cast<Uint64>(static_cast<Sint64>(
                                ds * static_cast<double>(sp.ticks_per_second) / sp.sample_rate));
}

// Renders the square wave. Each change is applied at the sample that lies
// the fixed audio delay after the moment the program made it, so a tone
// lasts exactly as long as the program kept it on.
// Moves a channel's level towards its target by at most `by`.
double glide(double level, double target, double by) {
    return level + std::clamp(target - level, -by, by);
}

// Applies the changes that land on sample s or before it.
void apply_events_due(Sint64 s, int channels) {
    while (sp.event_count > 0 && sample_of(sp.events[sp.event_head].at) <= s) {
        const tone_event& ev = sp.events[sp.event_head];
        if (ev.hz > 0) {
            sp.target = channels > 1 ? levels_of(ev.pan) : channel_levels{1, 1};
            if (!sp.on && sp.gain <= 0) {
                // From silence the tone's own ramp brings it in: its pan
                // holds from the first sample.
                sp.phase = 0;
                sp.level = sp.target;
            }
            sp.hz = ev.hz;
            sp.on = true;
        } else {
            sp.on = false;
        }
        sp.event_head = (sp.event_head + 1) % tone_event_capacity;
        --sp.event_count;
    }
}

// One frame of value v: as it is on a mono output, else on the left and
// right channels at their levels, any further channels silent.
void write_frame(Sint16* frame, int channels, double v) {
    if (channels == 1) {
        frame[0] = static_cast<Sint16>(v);
        return;
    }
    frame[0] = static_cast<Sint16>(v * sp.level.left);
    frame[1] = static_cast<Sint16>(v * sp.level.right);
    std::fill(frame + 2, frame + channels, Sint16{0});
}

void audio_callback(void*, Uint8* stream, int len) {
    Sint16* out = reinterpret_cast<Sint16*>(stream);
    const int channels = sp.channels;
    int n = len / static_cast<int>(sizeof(Sint16)) / channels;
    Uint64 start_time = now_ticks() - sp.audio_delay;
    // The sample clock is tied to the counter at the first call. When the
    // two drift apart (the device's clock is not the counter's), it is tied
    // again, but only in silence, so a tone in progress keeps its length; a
    // stall far beyond the delay ties it again at once.
    Sint64 drift = static_cast<Sint64>(time_of(sp.next_sample) - start_time);
    Sint64 limit = static_cast<Sint64>(sp.audio_delay / 2);
    bool idle = !sp.on && sp.gain <= 0 && sp.event_count == 0;
    bool stalled = std::llabs(drift) > static_cast<Sint64>(sp.ticks_per_second / 4);
    if (!sp.anchored || stalled || (idle && std::llabs(drift) > limit)) {
        sp.anchor_time = start_time;
        sp.anchor_sample = sp.next_sample;
        sp.anchored = true;
    }
    if (idle) {
        // Silence with nothing queued: no sample to work out.
        std::memset(stream, 0, static_cast<size_t>(len));
        sp.next_sample += static_cast<Uint64>(n);
        return;
    }
    double ramp_step = 1.0 / (ramp_seconds * sp.sample_rate);
    for (int i = 0; i < n; ++i) {
        apply_events_due(static_cast<Sint64>(sp.next_sample) + i, channels);
        sp.gain = sp.on ? std::min(1.0, sp.gain + ramp_step) : std::max(0.0, sp.gain - ramp_step);
        Sint16* frame = out + static_cast<ptrdiff_t>(i) * channels;
        if (sp.gain <= 0) {
            std::fill(frame, frame + channels, Sint16{0});
            continue;
        }
        // A new pan on a sounding tone glides over a ramp's time instead of
        // jumping.
        sp.level.left = glide(sp.level.left, sp.target.left, ramp_step);
        sp.level.right = glide(sp.level.right, sp.target.right, ramp_step);
        sp.phase += static_cast<double>(sp.hz) / sp.sample_rate;
        sp.phase -= std::floor(sp.phase);
        double v = (sp.phase < 0.5 ? 1.0 : -1.0) * sp.gain * tone_amplitude;
        write_frame(frame, channels, v);
    }
    sp.next_sample += static_cast<Uint64>(n);
}

bool open_audio() {
    if (!sp.subsystem && !sp.unavailable) {
        sp.subsystem = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        sp.unavailable = !sp.subsystem;
    }
    if (!sp.subsystem || sp.unavailable) {
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = audio_callback;
    SDL_AudioSpec have{};
    // The output's own channels: a mono one gets mono samples, where SDL's
    // mixing down would make a panned tone softer than a centred one.
    sp.audio =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE |
                                SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (sp.audio == 0) {
        sp.unavailable = true; // no device to play on: the program goes on silent
        return false;
    }
    sp.sample_rate = have.freq > 0 ? have.freq : want.freq;
    sp.channels = have.channels > 0 ? have.channels : want.channels;
    int samples = have.samples > 0 ? have.samples : want.samples;
    // Two buffers plus a little: every change is queued before the callback
    // renders the sample it belongs to.
    sp.audio_delay = static_cast<Uint64>((2.0 * samples / sp.sample_rate + 0.005) *
                                         static_cast<double>(sp.ticks_per_second));
    sp.event_head = sp.event_count = 0;
    sp.anchored = false;
    sp.next_sample = 0;
    sp.on = false;
    sp.gain = 0;
    sp.phase = 0;
    SDL_PauseAudioDevice(sp.audio, 0);
    return true;
}

} // namespace

void speaker_change(unsigned hz, int pan, long long late_ns) {
    if (sp.audio == 0 && (hz == 0 || !open_audio())) {
        return;
    }
    sp.close_at = hz == 0 ? SDL_GetTicks64() + idle_close_ms : 0;
    // Made up for only within the audio delay, so the change still lands on
    // a sample not yet rendered.
    Uint64 late = static_cast<Uint64>(std::max(0LL, late_ns)) * sp.ticks_per_second / 1'000'000'000;
    Uint64 t = now_ticks() - std::min(late, sp.audio_delay / 2);
    SDL_LockAudioDevice(sp.audio);
    if (sp.event_count == tone_event_capacity) {
        // Full (the callback has stalled): the newest change wins.
        int last = (sp.event_head + sp.event_count - 1) % tone_event_capacity;
        sp.events[last].hz = hz;
        sp.events[last].pan = pan;
    } else {
        int slot = (sp.event_head + sp.event_count) % tone_event_capacity;
        sp.events[slot] = {t, hz, pan};
        ++sp.event_count;
    }
    SDL_UnlockAudioDevice(sp.audio);
}

void speaker_open() {
    sp = speaker_state{};
    sp.ticks_per_second = SDL_GetPerformanceFrequency();
}

void speaker_close() {
    if (sp.audio != 0) {
        SDL_CloseAudioDevice(sp.audio);
    }
    if (sp.subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    sp = speaker_state{};
}

Uint64 speaker_idle_due() {
    return sp.audio != 0 ? sp.close_at : 0;
}

void speaker_idle_tick(Uint64 now_ms) {
    if (sp.audio == 0 || sp.close_at == 0 || now_ms < sp.close_at) {
        return;
    }
    // Long silent: the last ramp has long been played.
    SDL_CloseAudioDevice(sp.audio);
    sp.audio = 0;
    sp.close_at = 0;
}
