#include "platform/desktop/MixerAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>

namespace desktop {
namespace {

// ALSA prints a page of errors to standard error when it looks for a sound card that is not there
// (every machine without one, every first run on a server), on top of the one line the program
// says itself. While SDL probes for a device, ALSA's errors go to a handler that drops them;
// afterwards ALSA's own printing is back, so the errors of a card in use are still seen. ALSA is
// reached through dlopen, as SDL itself reaches it: the build needs no ALSA headers, a machine
// without ALSA loses nothing, and the handler is set in the very library SDL loads (one soname,
// one copy in the process).
class QuietAlsaProbe {
 public:
  QuietAlsaProbe() {
    library_ = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!library_) return;
    setHandler_ = reinterpret_cast<SetHandler>(dlsym(library_, "snd_lib_error_set_handler"));
    if (setHandler_) setHandler_(&dropError);
  }
  ~QuietAlsaProbe() {
    if (setHandler_) setHandler_(nullptr);  // null puts back ALSA's own handler
    if (library_) dlclose(library_);
  }
  QuietAlsaProbe(const QuietAlsaProbe&) = delete;
  QuietAlsaProbe& operator=(const QuietAlsaProbe&) = delete;

 private:
  // snd_lib_error_handler_t and snd_lib_error_set_handler, as alsa/error.h declares them.
  using ErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                                const char* format, ...);
  using SetHandler = int (*)(ErrorHandler);
  static void dropError(const char*, int, const char*, int, const char*, ...) {}

  void* library_ = nullptr;
  SetHandler setHandler_ = nullptr;
};

int mixerVolume(float linear) {
  if (!std::isfinite(linear) || linear <= 0) return 0;
  return static_cast<int>(std::lround(std::min(linear, 1.0f) * eng::kMixHeadroom * MIX_MAX_VOLUME));
}

}  // namespace

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::open(const Config& config,
                                                           std::string* error) {
  auto fail = [&](const std::string& what) -> std::unique_ptr<MixerAudioBackend> {
    if (error) *error = what + ": " + SDL_GetError();
    return nullptr;
  };
  QuietAlsaProbe quiet;  // from the audio subsystem's start to the device's opening
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail("no audio subsystem");
  // MP3 support is needed for the music; WAV is built in.
  if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return fail("the mixer cannot decode MP3");
  }
  if (Mix_OpenAudio(config.frequency, MIX_DEFAULT_FORMAT, 2, config.bufferFrames) != 0) {
    auto result = fail("no audio device");
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return result;
  }
  std::unique_ptr<MixerAudioBackend> backend(new MixerAudioBackend(config));
  return backend;
}

MixerAudioBackend::MixerAudioBackend(const Config& config) : config_(config) {
  config_.channels = std::max(1, config_.channels);
  config_.maxChannels = std::max(config_.channels, config_.maxChannels);
  channels_ = Mix_AllocateChannels(config_.channels);
  channelOwner_.assign(static_cast<size_t>(channels_), 0);
  int frequency = 0, deviceChannels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&frequency, &format, &deviceChannels) != 0 && format == AUDIO_S16SYS) {
    limiterChannels_ = static_cast<size_t>(std::max(1, deviceChannels));
    limiter_ = std::make_unique<eng::OutputLimiter>(deviceChannels, frequency);
    Mix_SetPostMix(&MixerAudioBackend::limitOutput, this);
  }
}

void MixerAudioBackend::limitOutput(void* self, unsigned char* stream, int bytes) {
  auto* backend = static_cast<MixerAudioBackend*>(self);
  auto* samples = reinterpret_cast<Sint16*>(stream);
  const size_t count = static_cast<size_t>(bytes) / sizeof(Sint16);
  std::vector<float>& buffer = backend->limited_;
  buffer.resize(count);  // allocates on the first callback only: the buffer size stays
  for (size_t i = 0; i < count; ++i) buffer[i] = samples[i] / 32768.0f;
  backend->limiter_->process(buffer.data(), count / backend->limiterChannels_);
  for (size_t i = 0; i < count; ++i)
    samples[i] = static_cast<Sint16>(
        std::lround(std::clamp(buffer[i], -1.0f, 32767.0f / 32768.0f) * 32768.0f));
}

MixerAudioBackend::~MixerAudioBackend() {
  Mix_SetPostMix(nullptr, nullptr);
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  if (music_) Mix_FreeMusic(music_);
  for (auto& [path, chunk] : chunks_)
    if (chunk) Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// ---- Music -------------------------------------------------------------------------------------

void MixerAudioBackend::playMusic(const std::string& path, bool loop) {
  stopMusic();
  if (path.empty()) return;
  music_ = Mix_LoadMUS(path.c_str());
  if (!music_) {
    SDL_Log("tattoo-studio: cannot load music '%s': %s", path.c_str(), Mix_GetError());
    return;
  }
  Mix_VolumeMusic(mixerVolume(musicVolume_));
  if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0) {
    Mix_FreeMusic(music_);
    music_ = nullptr;
    return;
  }
  if (suspended_) {
    Mix_PauseMusic();
    suspendedMusic_ = true;
  }
}

void MixerAudioBackend::stopMusic() {
  Mix_HaltMusic();
  if (music_) Mix_FreeMusic(music_);
  music_ = nullptr;
  musicPaused_ = false;
  suspendedMusic_ = false;
}

void MixerAudioBackend::pauseMusic() {
  if (!music_ || musicPaused_) return;
  musicPaused_ = true;
  suspendedMusic_ = false;
  Mix_PauseMusic();
}

void MixerAudioBackend::resumeMusic() {
  if (!music_ || !musicPaused_) return;
  musicPaused_ = false;
  if (suspended_)
    suspendedMusic_ = true;  // audible again once the host comes back
  else
    Mix_ResumeMusic();
}

bool MixerAudioBackend::isMusicPlaying() const {
  // The game's view: a music the host holds for the background still counts as playing.
  return music_ && !musicPaused_ && Mix_PlayingMusic() != 0;
}

void MixerAudioBackend::setMusicVolume(float volume) {
  musicVolume_ = volume;
  Mix_VolumeMusic(mixerVolume(volume));
}

// ---- Effects -----------------------------------------------------------------------------------

Mix_Chunk* MixerAudioBackend::chunkFor(const std::string& path) {
  if (auto it = chunks_.find(path); it != chunks_.end()) return it->second;
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());  // WAV and, through the mixer's decoders, MP3
  if (!chunk) SDL_Log("tattoo-studio: cannot load sound '%s': %s", path.c_str(), Mix_GetError());
  chunks_.emplace(path, chunk);  // a failure is remembered too: no reload on every tap
  return chunk;
}

void MixerAudioBackend::reapFinished() {
  for (auto it = effects_.begin(); it != effects_.end();) {
    // A paused channel still counts as playing for the mixer; only a halted or ended one stops.
    if (Mix_Playing(it->second.channel) == 0) {
      channelOwner_[static_cast<size_t>(it->second.channel)] = 0;
      it = effects_.erase(it);
    } else {
      ++it;
    }
  }
}

void MixerAudioBackend::forget(unsigned id) {
  auto it = effects_.find(id);
  if (it == effects_.end()) return;
  Mix_HaltChannel(it->second.channel);
  channelOwner_[static_cast<size_t>(it->second.channel)] = 0;
  effects_.erase(it);
  suspendedEffects_.erase(std::remove(suspendedEffects_.begin(), suspendedEffects_.end(), id),
                          suspendedEffects_.end());
}

int MixerAudioBackend::takeChannel() {
  reapFinished();
  for (int c = 0; c < channels_; ++c)
    if (channelOwner_[static_cast<size_t>(c)] == 0 && Mix_Playing(c) == 0) return c;
  // The oldest paused instance gives up its channel: it would otherwise hold it for good.
  for (auto& [id, e] : effects_) {
    if (!e.paused) continue;
    int channel = e.channel;
    forget(id);
    return channel;
  }
  if (channels_ < config_.maxChannels) {
    int before = channels_;
    channels_ = Mix_AllocateChannels(std::min(config_.maxChannels, channels_ * 2));
    channelOwner_.resize(static_cast<size_t>(channels_), 0);
    if (channels_ > before) return before;
  }
  if (effects_.empty()) return -1;
  int channel = effects_.begin()->second.channel;
  forget(effects_.begin()->first);
  return channel;
}

void MixerAudioBackend::applyVolume(const Effect& e) const {
  Mix_Volume(e.channel, mixerVolume(effectsVolume_ * e.gain));
}

void MixerAudioBackend::playEffect(unsigned id, const std::string& path, bool loop, float /*pitch*/,
                                   float pan, float gain) {
  if (path.empty()) return;
  Mix_Chunk* chunk = chunkFor(path);
  if (!chunk) return;
  int channel = takeChannel();
  if (channel < 0) return;
  Effect e;
  e.channel = channel;
  e.loop = loop;
  e.gain = gain;
  applyVolume(e);
  if (std::isfinite(pan) && pan != 0.0f) {
    pan = std::clamp(pan, -1.0f, 1.0f);
    auto side = [](float v) { return static_cast<Uint8>(std::lround(254 * std::min(1.0f, v))); };
    Mix_SetPanning(channel, side(1 - pan), side(1 + pan));
  } else {
    Mix_SetPanning(channel, 255, 255);  // removes a pan an earlier instance left on the channel
  }
  if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) return;
  channelOwner_[static_cast<size_t>(channel)] = id;
  effects_[id] = e;
  if (suspended_) {
    Mix_Pause(channel);
    suspendedEffects_.push_back(id);
  }
}

void MixerAudioBackend::pauseEffect(unsigned id) {
  auto it = effects_.find(id);
  if (it == effects_.end()) return;
  it->second.paused = true;
  it->second.pausedByAll = false;  // paused on its own now: resuming all must not wake it
  Mix_Pause(it->second.channel);
}

void MixerAudioBackend::resumeEffect(unsigned id) {
  auto it = effects_.find(id);
  if (it == effects_.end()) return;
  it->second.paused = false;
  it->second.pausedByAll = false;
  if (suspended_) {
    if (std::find(suspendedEffects_.begin(), suspendedEffects_.end(), id) ==
        suspendedEffects_.end())
      suspendedEffects_.push_back(id);
  } else {
    Mix_Resume(it->second.channel);
  }
}

void MixerAudioBackend::stopEffect(unsigned id) {
  forget(id);
}

void MixerAudioBackend::pauseAllEffects() {
  for (auto& [id, e] : effects_) {
    if (e.paused) continue;
    e.paused = true;
    e.pausedByAll = true;
    Mix_Pause(e.channel);
  }
}

void MixerAudioBackend::resumeAllEffects() {
  for (auto& [id, e] : effects_) {
    if (!e.pausedByAll) continue;
    resumeEffect(id);
  }
}

void MixerAudioBackend::stopAllEffects() {
  Mix_HaltChannel(-1);
  effects_.clear();
  suspendedEffects_.clear();
  std::fill(channelOwner_.begin(), channelOwner_.end(), 0);
}

void MixerAudioBackend::setEffectsVolume(float volume) {
  effectsVolume_ = volume;
  for (const auto& [id, e] : effects_) applyVolume(e);
}

void MixerAudioBackend::update(double /*dt*/) {
  // The mixer plays on its own thread; ended instances are noticed here, on the game thread.
  reapFinished();
}

// ---- The host's background pause ---------------------------------------------------------------

void MixerAudioBackend::suspend() {
  if (suspended_) return;
  suspended_ = true;
  suspendedEffects_.clear();
  for (auto& [id, e] : effects_) {
    if (e.paused) continue;
    Mix_Pause(e.channel);
    suspendedEffects_.push_back(id);
  }
  suspendedMusic_ = music_ && !musicPaused_;
  if (suspendedMusic_) Mix_PauseMusic();
}

void MixerAudioBackend::unsuspend() {
  if (!suspended_) return;
  suspended_ = false;
  for (unsigned id : suspendedEffects_) {
    auto it = effects_.find(id);
    if (it != effects_.end() && !it->second.paused) Mix_Resume(it->second.channel);
  }
  suspendedEffects_.clear();
  if (suspendedMusic_ && music_ && !musicPaused_) Mix_ResumeMusic();
  suspendedMusic_ = false;
}

// ---- Queries -----------------------------------------------------------------------------------

int MixerAudioBackend::channelOf(unsigned id) const {
  auto it = effects_.find(id);
  return it == effects_.end() ? -1 : it->second.channel;
}

bool MixerAudioBackend::isEffectPlaying(unsigned id) const {
  auto it = effects_.find(id);
  return it != effects_.end() && !it->second.paused && Mix_Playing(it->second.channel) != 0 &&
         Mix_Paused(it->second.channel) == 0;
}

bool MixerAudioBackend::isEffectPaused(unsigned id) const {
  auto it = effects_.find(id);
  return it != effects_.end() && it->second.paused;
}

}  // namespace desktop
