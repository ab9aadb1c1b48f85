// The worker pool of a decoder handle: threads started once per handle that
// take the row jobs of a frame in list order until the batch is done.

#include <emmintrin.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "oxel/log_stream.h"
#include "prores/prores_internal.h"
#include "prores/prores_sync.h"

namespace {

// Runs a frame's row jobs on a fixed set of threads that share one job list under a mutex.
// prores_pool_start creates the threads and waits until they are idle, prores_post_jobs hands over
// a list and blocks until it is done, and prores_pool_stop joins the threads and frees the pool. A
// worker claims a job, runs it unlocked through prores_run_row_job and comes back for the next.
// Its scratch and row buffers are its own, so they need no locking.
struct prores_thread_record {
  std::uint32_t id = 0;
  std::thread thread;
  int exit_code = 0;
};

}  // namespace

struct alignas(64) prores_thread_pool {
  int thread_count = 0;
  int completion_count = 0;
  // Counts workers that found the list empty, including those woken but not yet holding the mutex
  // again. A worker running a job is not counted, so reaching completion_count means no job is
  // still running.
  int idle_workers = 0;
  std::vector<prores_thread_record> threads;
  prores_mutex mutex;
  prores_condition work_posted;
  prores_condition batch_done;
  bool pending = false;
  prores_row_job* next_job = nullptr;
  prores_row_job* end_of_jobs = nullptr;
  bool stop = false;
  bool failure = false;
  const prores_thread_start_hook* hook = nullptr;
};

namespace {

void prores_worker_main(prores_thread_pool* pool, prores_thread_record* record) {
  record->id = static_cast<std::uint32_t>(::syscall(SYS_gettid));
  auto* worker = new (std::nothrow) prores_worker_context;
  if (worker) worker->scratch.scale = 0;

  prores_mutex_lock(&pool->mutex);
  // The hook runs under the mutex, one worker at a time, so it must not call back into this pool.
  // The pointer is not read after startup.
  if (pool->hook && *pool->hook) (*pool->hook)();
  // A worker without a context still goes idle below, otherwise prores_pool_start would wait
  // forever.
  if (!worker) pool->failure = true;
  while (!pool->stop) {
    while (pool->next_job != pool->end_of_jobs) {
      prores_row_job* job = pool->next_job++;
      prores_mutex_unlock(&pool->mutex);
      if (worker) prores_run_row_job(*worker, *job);
      prores_mutex_lock(&pool->mutex);
    }
    // With 4 workers, one may wake (idle 3), run the whole list and go idle again (4), which ends
    // the batch. Late wakers then find pending false and do not signal twice.
    if (++pool->idle_workers == pool->completion_count && pool->pending) {
      pool->pending = false;
      prores_condition_signal(&pool->batch_done);
    }
    // A stop posted while this worker ran a job has already broadcast; waiting now would miss it
    // and block the join.
    if (pool->stop) break;
    prores_condition_wait(&pool->work_posted, &pool->mutex);
    --pool->idle_workers;
  }
  prores_mutex_unlock(&pool->mutex);
  delete worker;
  record->exit_code = 0;
}

}  // namespace

int prores_default_thread_count() {
  const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (processors <= 0) return 1;
  cpu_set_t mask;
  CPU_ZERO(&mask);
  // An affinity mask can allow fewer processors than are online: 16 online with 4 allowed gives 4.
  if (::sched_getaffinity(0, sizeof mask, &mask) != 0) return static_cast<int>(processors);
  const int active = CPU_COUNT(&mask);
  return std::max(1, static_cast<int>(std::min<long>(processors, active)));
}

int prores_pool_thread_count(const prores_thread_pool* pool) { return pool ? pool->thread_count : 0; }

prores_thread_pool* prores_pool_start(int thread_count, const prores_thread_start_hook* hook) {
  if (thread_count < 1) return nullptr;
  prores_thread_pool* pool = nullptr;
  try {
    pool = new prores_thread_pool;
    // Sized before any thread starts, because workers keep pointers to their records.
    pool->threads.resize(static_cast<std::size_t>(thread_count));
  } catch (const std::bad_alloc&) {
    delete pool;
    return nullptr;
  }
  pool->thread_count = thread_count;
  pool->completion_count = thread_count;
  pool->hook = hook;

  // Held until the wait below, so no worker can go idle before pending is set; the last one would
  // otherwise skip the signal.
  prores_mutex_lock(&pool->mutex);
  for (int i = 0; i < thread_count; ++i) {
    try {
      prores_thread_record* record = &pool->threads[static_cast<std::size_t>(i)];
      record->thread = std::thread(prores_worker_main, pool, record);
    } catch (const std::system_error& error) {
      oxel::log_error.begin_message("prores") << "ProRes decoder cannot start a worker thread: "
                                              << std::strerror(error.code().value()) << oxel::log_end;
      // The threads already running must still be told to stop and be joined.
      pool->thread_count = i;
      pool->completion_count = i;
      // Shrinking does not reallocate, so the running workers' record pointers stay valid.
      pool->threads.resize(static_cast<std::size_t>(i));
      prores_mutex_unlock(&pool->mutex);
      prores_pool_stop(pool);
      return nullptr;
    }
  }
  pool->pending = true;
  pool->failure = false;
  while (pool->pending) prores_condition_wait(&pool->batch_done, &pool->mutex);
  const bool failed = pool->failure;
  prores_mutex_unlock(&pool->mutex);
  if (failed) {
    prores_pool_stop(pool);
    return nullptr;
  }
  return pool;
}

// Accepts null. Must not overlap prores_post_jobs or be called from a worker, which would join
// itself.
void prores_pool_stop(prores_thread_pool* pool) {
  if (!pool) return;
  prores_mutex_lock(&pool->mutex);
  pool->stop = true;
  prores_condition_broadcast(&pool->work_posted);
  prores_mutex_unlock(&pool->mutex);
  for (prores_thread_record& record : pool->threads) {
    if (!record.thread.joinable()) continue;
    try {
      record.thread.join();
    } catch (const std::system_error& error) {
      oxel::log_error.begin_message("prores") << "ProRes decoder cannot join a worker thread: "
                                              << std::strerror(error.code().value()) << oxel::log_end;
    }
  }
  delete pool;
}

// One caller at a time: the list and pending describe a single batch. The jobs must stay alive
// until this returns.
void prores_post_jobs(prores_thread_pool* pool, prores_row_job* first, int count) {
  prores_mutex_lock(&pool->mutex);
  pool->next_job = first;
  pool->end_of_jobs = first + count;
  pool->pending = true;
  prores_condition_broadcast(&pool->work_posted);
  while (pool->pending) prores_condition_wait(&pool->batch_done, &pool->mutex);
  prores_mutex_unlock(&pool->mutex);
}

// Makes room for 16 rows of the given size, so 4000 bytes takes 64000. Growing discards the old
// contents; a smaller request keeps the allocation but still updates row_bytes, the stride used by
// callers.
bool prores_row_buffer::grow(std::int32_t bytes) {
  row_bytes = bytes;
  if (bytes <= capacity) return true;
  release();
  data = static_cast<std::uint8_t*>(::operator new(static_cast<std::size_t>(bytes) * 16, std::align_val_t{16},
                                                   std::nothrow));
  if (!data) return false;
  // Rows of a slice that fails are packed as they are: never uninitialised.
  std::memset(data, 0, static_cast<std::size_t>(bytes) * 16);
  capacity = bytes;
  return true;
}

void prores_row_buffer::release() {
  if (data) ::operator delete(data, std::align_val_t{16});
  data = nullptr;
  capacity = 0;
}

void prores_run_row_job(prores_worker_context& worker, const prores_row_job& job) {
  if (job.slice_count <= 0 || job.first_slice->rows == 0) return;
  const prores_picture_context& picture = *job.first_slice->picture;
  const prores_kernel_selection& selection = *picture.selection;
  const int b = selection.bytes_per_macroblock;
  // Destination: the caller's rows, or the worker's intermediate rows that the
  // second stage packs.
  std::uint8_t* base = job.output_row;
  int stride = picture.output_stride;
  if (!selection.direct_output) {
    stride = b * job.macroblock_columns;
    // On failure the job ends undecoded, yet the batch still completes because the worker goes
    // idle as usual.
    if (!worker.intermediate.grow(stride)) {
      oxel::log_error.begin_message("prores") << "ProRes decoder: no memory for a row buffer" << oxel::log_end;
      return;
    }
    base = worker.intermediate.data;
  }
  // All three must be multiples of 16, or some macroblock row starts unaligned: with b = 40 the
  // second macroblock begins at base + 40.
  const bool aligned =
      reinterpret_cast<std::uintptr_t>(base) % 16 == 0 && stride % 16 == 0 && b % 16 == 0;
  const prores_output_kernel kernel = aligned ? selection.aligned : selection.unaligned;
  // Alpha: with direct output each slice decodes its plane into the start of
  // the buffer; otherwise the whole row's plane stays for the second stage.
  const int alpha_unit = picture.alpha_decoder ? 16 * picture.alpha_element_bytes : 0;
  if (alpha_unit > 0) {
    const int alpha_row_bytes = alpha_unit * (selection.direct_output ? 8 : job.macroblock_columns);
    if (!worker.alpha.grow(alpha_row_bytes)) {
      oxel::log_error.begin_message("prores") << "ProRes decoder: no memory for an alpha buffer" << oxel::log_end;
      return;
    }
  } else {
    worker.alpha.row_bytes = 0;
  }
  std::ptrdiff_t offset = 0;
  for (int i = 0; i < job.slice_count; ++i) {
    prores_slice_job& slice = job.first_slice[i];
    slice.output_kernel = kernel;
    // The offset counts macroblocks: slices 8, 8 and 4 wide start at 0, 8 and 16.
    slice.output = base + offset * b;
    slice.output_stride = stride;
    if (alpha_unit == 0) {
      slice.alpha = nullptr;
      slice.alpha_stride = 0;
    } else if (selection.direct_output) {
      // Slices can share this plane because reconstruct_slice decodes a slice's alpha and outputs
      // its macroblocks before the next slice is reconstructed.
      slice.alpha = worker.alpha.data;
      slice.alpha_stride = alpha_unit * slice.width;
    } else {
      slice.alpha = worker.alpha.data + offset * alpha_unit;
      slice.alpha_stride = worker.alpha.row_bytes;
    }
    offset += slice.width;
  }
  // The scaled matrices are cached by scale alone, and this job's picture may have other matrices
  // at the same scale.
  worker.scratch.scale = 0;
  prores_decode_slices(worker.scratch, job.first_slice, job.slice_count);
  // Orders any non-temporal stores before the later mutex operations that report the batch done.
  if (selection.store_fence == 1) _mm_sfence();
  prores_finish_job(selection, worker.intermediate.data, worker.intermediate.row_bytes, worker.alpha.data,
                    worker.alpha.row_bytes, job.output_row, picture.output_stride, picture.width >> picture.hshift,
                    job.first_slice->rows, picture.matrix_code, picture.extra);
}
