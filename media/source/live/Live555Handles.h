#pragma once
// Owning handles for LIVE555 objects: media objects end through Medium::close, a usage
// environment through reclaim(); the task scheduler has a public virtual destructor.
#include <BasicUsageEnvironment.hh>
#include <liveMedia.hh>

#include <memory>

namespace gw::live {

struct MediumCloser {
  void operator()(Medium* medium) const { Medium::close(medium); }
};
template <class T>
using MediumPtr = std::unique_ptr<T, MediumCloser>;

struct EnvironmentReclaimer {
  void operator()(UsageEnvironment* env) const { env->reclaim(); }
};
template <class T>
using EnvironmentPtr = std::unique_ptr<T, EnvironmentReclaimer>;

}  // namespace gw::live
