// GPU buffers on the machine's driver: round trips, the bounds of a range
// (a full-size write, one byte over, sizes and offsets that would wrap a
// 32-bit sum), mappings, a buffer killed while mapped, copies, and buffers
// still alive when their GPU is terminated.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "RendererTest.h"
#include "VulkanPLugin.h"

class Buffers : public WindowlessGpuTest {
protected:
  // A uniform buffer whose memory is exactly kSize bytes.
  void make(vorc::GpuBuffer* b) {
    ASSERT_TRUE(r.gpu_buffer_create(gpu, b, vorc::GPU_BUFFER_UNIFORM, 7, kSize, 0));
    ASSERT_EQ(record(b)->memory_size, VkDeviceSize(kSize)) << "the tests assume no padding";
  }
  static VulkanBuffer* record(vorc::GpuBuffer* b) {
    return static_cast<VulkanBuffer*>(b->renderer_data);
  }
  static std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7);
    return v;
  }
  static constexpr unsigned kSize = 256;
};

TEST_F(Buffers, CreationFillsTheCoreObjectAndRefusesOtherKinds) {
  vorc::GpuBuffer b;
  make(&b);
  EXPECT_EQ(b.size, kSize);
  EXPECT_EQ(b.kind, vorc::GPU_BUFFER_UNIFORM);
  EXPECT_EQ(b.memory_bound, 1);
  EXPECT_EQ(b.usage, 7u);
  EXPECT_EQ(b.mapped, nullptr);
  EXPECT_NE(record(&b)->buffer, VK_NULL_HANDLE);
  EXPECT_NE(r.gpu_context_by_id_get(b.get_id()), nullptr);

  vorc::GpuBuffer storage;
  EXPECT_FALSE(r.gpu_buffer_create(gpu, &storage, vorc::GPU_BUFFER_STORAGE, 0, kSize, 0));
  EXPECT_EQ(storage.renderer_data, nullptr);
  EXPECT_TRUE(r.gpu_buffer_kill(&b));
  EXPECT_TRUE(r.gpu_buffer_kill(&storage));
}

TEST_F(Buffers, WritesAndReadsRoundTripAtOffsetsAndAtFullSize) {
  vorc::GpuBuffer b;
  make(&b);
  struct Range {
    unsigned offset, size;
  };
  for (const Range& c : {Range{0, kSize}, Range{0, 1}, Range{17, 33}, Range{kSize - 1, 1},
                         Range{128, 128}}) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << " size " << c.size);
    const std::vector<uint8_t> in = pattern(c.size, uint8_t(c.offset + 3));
    ASSERT_TRUE(r.gpu_buffer_write(&b, c.offset, c.size, in.data()));
    std::vector<uint8_t> out(c.size, 0);
    ASSERT_TRUE(r.gpu_buffer_read(&b, c.offset, c.size, out.data()));
    EXPECT_EQ(out, in);
  }
  // Bytes around a write stay as they were.
  const std::vector<uint8_t> whole = pattern(kSize, 1), patch(8, 0xEE);
  ASSERT_TRUE(r.gpu_buffer_write(&b, 0, kSize, whole.data()));
  ASSERT_TRUE(r.gpu_buffer_write(&b, 100, 8, patch.data()));
  std::vector<uint8_t> out(kSize);
  ASSERT_TRUE(r.gpu_buffer_read(&b, 0, kSize, out.data()));
  std::vector<uint8_t> expect = whole;
  std::fill(expect.begin() + 100, expect.begin() + 108, 0xEE);
  EXPECT_EQ(out, expect);
  r.gpu_buffer_kill(&b);
}

TEST_F(Buffers, RangesOutsideTheMemoryAreRefusedAndTouchNothing) {
  vorc::GpuBuffer b;
  make(&b);
  const std::vector<uint8_t> zero(kSize, 0);
  ASSERT_TRUE(r.gpu_buffer_write(&b, 0, kSize, zero.data()));
  struct Case {
    unsigned offset, size;
    bool ok;
  };
  const Case cases[] = {
      {0, kSize, true},             // the whole memory
      {kSize, 0, true},             // nothing, at the end
      {0, kSize + 1, false},        // one byte over
      {1, kSize, false},            // shifted one byte over
      {kSize + 1, 0, false},        // an offset past the end
      {16, 0xFFFFFFF8u, false},     // offset + size wraps to 8 in 32 bits
      {0xFFFFFFFFu, 2, false},      // offset + size wraps to 1
      {0xFFFFFF00u, 0x200, false},  // wraps to 0x100, the memory size
  };
  // A range that passed the check wrongly would copy far past these.
  std::vector<uint8_t> src(kSize + 1, 0xAB), sink(kSize + 1, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << " size " << c.size);
    EXPECT_EQ(r.gpu_buffer_write(&b, c.offset, c.size, src.data()), c.ok);
    EXPECT_EQ(r.gpu_buffer_read(&b, c.offset, c.size, sink.data()), c.ok);
    ASSERT_TRUE(r.gpu_buffer_write(&b, 0, kSize, zero.data()));
  }
  uint8_t byte = 0;
  EXPECT_FALSE(r.gpu_buffer_write(&b, 0, 1, nullptr));
  EXPECT_FALSE(r.gpu_buffer_read(&b, 0, 1, nullptr));
  EXPECT_FALSE(r.gpu_buffer_write(nullptr, 0, 1, &byte));
  r.gpu_buffer_kill(&b);
}

TEST_F(Buffers, MappingsCoverTheirRangeAndExcludeCopies) {
  vorc::GpuBuffer b;
  make(&b);
  // The whole memory.
  uint8_t* p = static_cast<uint8_t*>(r.gpu_buffer_map(&b, 0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(b.mapped, p);
  for (unsigned i = 0; i < kSize; ++i) p[i] = uint8_t(i);
  uint8_t byte = 0;
  EXPECT_FALSE(r.gpu_buffer_read(&b, 0, 1, &byte)) << "refused while the host holds a mapping";
  EXPECT_EQ(r.gpu_buffer_map(&b, 0), nullptr) << "one mapping at a time";
  r.gpu_buffer_unmap(&b);
  EXPECT_EQ(b.mapped, nullptr);
  std::vector<uint8_t> out(kSize);
  ASSERT_TRUE(r.gpu_buffer_read(&b, 0, kSize, out.data()));
  for (unsigned i = 0; i < kSize; ++i) ASSERT_EQ(out[i], uint8_t(i)) << i;

  // A range clamped to the end: offset 200, size 100 maps the last 56 bytes.
  p = static_cast<uint8_t*>(r.gpu_buffer_map_range(&b, 200, 100, 0));
  ASSERT_NE(p, nullptr);
  for (unsigned i = 0; i < 56; ++i) p[i] = 0xC0;
  r.gpu_buffer_unmap(&b);
  ASSERT_TRUE(r.gpu_buffer_read(&b, 0, kSize, out.data()));
  EXPECT_EQ(out[199], 199);
  EXPECT_EQ(out[200], 0xC0);
  EXPECT_EQ(out[kSize - 1], 0xC0);

  // Offsets at or past the end map nothing.
  EXPECT_EQ(r.gpu_buffer_map_range(&b, kSize, 1, 0), nullptr);
  EXPECT_EQ(r.gpu_buffer_map_range(&b, 0xFFFFFFF0u, 0x20, 0), nullptr);
  EXPECT_EQ(b.mapped, nullptr);
  r.gpu_buffer_kill(&b);
}

TEST_F(Buffers, KilledWhileMappedUnmapsAndLeavesNothingUsable) {
  vorc::GpuBuffer b;
  make(&b);
  ASSERT_NE(r.gpu_buffer_map(&b, 0), nullptr);
  EXPECT_TRUE(r.gpu_buffer_kill(&b));
  EXPECT_EQ(b.mapped, nullptr);
  EXPECT_EQ(b.renderer_data, nullptr) << "the record goes with the buffer's objects";
  EXPECT_EQ(r.gpu_context_by_id_get(b.get_id()), nullptr);
  uint8_t byte = 1;
  EXPECT_FALSE(r.gpu_buffer_write(&b, 0, 1, &byte));
  EXPECT_FALSE(r.gpu_buffer_read(&b, 0, 1, &byte));
  EXPECT_EQ(r.gpu_buffer_map(&b, 0), nullptr);
  r.gpu_buffer_unmap(&b);
  EXPECT_FALSE(r.gpu_buffer_kill(nullptr));
  // The object can be given a buffer again.
  make(&b);
  EXPECT_TRUE(r.gpu_buffer_write(&b, 0, 1, &byte));
  r.gpu_buffer_kill(&b);
}

TEST_F(Buffers, CopiesMoveTheBytes) {
  vorc::GpuBuffer a, b;
  make(&a);
  make(&b);
  const std::vector<uint8_t> src = pattern(kSize, 9), zero(kSize, 0);
  ASSERT_TRUE(r.gpu_buffer_write(&a, 0, kSize, src.data()));
  ASSERT_TRUE(r.gpu_buffer_write(&b, 0, kSize, zero.data()));
  std::vector<uint8_t> out(kSize);

  // Size 0: as much as both hold.
  ASSERT_TRUE(r.gpu_buffer_copy(&a, &b, 0, 0, 0));
  ASSERT_TRUE(r.gpu_buffer_read(&b, 0, kSize, out.data()));
  EXPECT_EQ(out, src);

  // A part at offsets.
  ASSERT_TRUE(r.gpu_buffer_write(&b, 0, kSize, zero.data()));
  ASSERT_TRUE(r.gpu_buffer_copy(&a, &b, 10, 100, 20));
  ASSERT_TRUE(r.gpu_buffer_read(&b, 0, kSize, out.data()));
  std::vector<uint8_t> expect = zero;
  std::copy(src.begin() + 10, src.begin() + 30, expect.begin() + 100);
  EXPECT_EQ(out, expect);

  // Out of range on either side, or wrapping, copies nothing.
  EXPECT_FALSE(r.gpu_buffer_copy(&a, &b, 250, 0, 10));
  EXPECT_FALSE(r.gpu_buffer_copy(&a, &b, 0, 250, 10));
  EXPECT_FALSE(r.gpu_buffer_copy(&a, &b, 16, 0, 0xFFFFFFF8u));
  EXPECT_FALSE(r.gpu_buffer_copy(&a, &b, kSize + 1, 0, 0));
  EXPECT_FALSE(r.gpu_buffer_copy(&a, nullptr, 0, 0, 0));
  ASSERT_TRUE(r.gpu_buffer_read(&b, 0, kSize, out.data()));
  EXPECT_EQ(out, expect);

  // Within one buffer, overlapping.
  ASSERT_TRUE(r.gpu_buffer_copy(&a, &a, 0, 1, kSize - 1));
  ASSERT_TRUE(r.gpu_buffer_read(&a, 0, kSize, out.data()));
  EXPECT_EQ(out[0], src[0]);
  EXPECT_TRUE(std::equal(src.begin(), src.end() - 1, out.begin() + 1));
  r.gpu_buffer_kill(&a);
  r.gpu_buffer_kill(&b);
}

// The device's vkBindBufferMemory as the binds below see it: every call is
// recorded and answered with `result`, none reaches the driver (a second
// real bind of one buffer is invalid usage).
struct BindRecorder {
  struct Call {
    VkBuffer buffer;
    VkDeviceMemory memory;
    VkDeviceSize offset;
  };
  static std::vector<Call> calls;
  static VkResult result;
  static VkResult VKAPI_PTR bind(VkDevice, VkBuffer buffer, VkDeviceMemory memory,
                                 VkDeviceSize offset) {
    calls.push_back({buffer, memory, offset});
    return result;
  }
};
std::vector<BindRecorder::Call> BindRecorder::calls;
VkResult BindRecorder::result = VK_SUCCESS;

// Puts the recorder in a context's table while alive.
class BindStub {
public:
  explicit BindStub(VulkanGpuContext* c) : ctx(c), real(c->vk.vkBindBufferMemory) {
    BindRecorder::calls.clear();
    BindRecorder::result = VK_SUCCESS;
    ctx->vk.vkBindBufferMemory = &BindRecorder::bind;
  }
  ~BindStub() { ctx->vk.vkBindBufferMemory = real; }
  BindStub(const BindStub&) = delete;
  BindStub& operator=(const BindStub&) = delete;

private:
  VulkanGpuContext* ctx;
  PFN_vkBindBufferMemory real;
};

TEST_F(Buffers, MemoryIsBoundAgainOnlyAfterTheFlagIsReset) {
  vorc::GpuBuffer b;
  make(&b);
  BindStub stub(VulkanPLugin::desc_of(gpu)->current_context);

  r.gpu_buffer_bind_memory(&b);
  EXPECT_TRUE(BindRecorder::calls.empty()) << "bound at creation: no second bind";
  EXPECT_EQ(b.memory_bound, 1);

  // After the reset a bind that fails leaves the flag down; one that
  // succeeds binds the buffer's own memory at offset 0 and raises it.
  r.gpu_buffer_reset_flag(&b);
  EXPECT_EQ(b.memory_bound, 0);
  BindRecorder::result = VK_ERROR_OUT_OF_DEVICE_MEMORY;
  r.gpu_buffer_bind_memory(&b);
  EXPECT_EQ(BindRecorder::calls.size(), 1u);
  EXPECT_EQ(b.memory_bound, 0);
  BindRecorder::result = VK_SUCCESS;
  r.gpu_buffer_bind_memory(&b);
  ASSERT_EQ(BindRecorder::calls.size(), 2u);
  EXPECT_EQ(BindRecorder::calls[1].buffer, record(&b)->buffer);
  EXPECT_EQ(BindRecorder::calls[1].memory, record(&b)->memory);
  EXPECT_EQ(BindRecorder::calls[1].offset, VkDeviceSize(0));
  EXPECT_EQ(b.memory_bound, 1);
  r.gpu_buffer_bind_memory(&b);
  EXPECT_EQ(BindRecorder::calls.size(), 2u) << "bound again: nothing more";

  r.gpu_buffer_reset_flag(&b);
  r.gpu_buffer_kill(&b);
  r.gpu_buffer_bind_memory(&b); // killed: nothing to bind
  EXPECT_EQ(BindRecorder::calls.size(), 2u);
  EXPECT_EQ(b.memory_bound, 0);
}

TEST_F(Buffers, TerminateReleasesBuffersStillAlive) {
  // Left alive, the buffer and its memory would be reported by the
  // validation layer when the device is destroyed.
  vorc::GpuBuffer a, b;
  make(&a);
  make(&b);
  ASSERT_NE(r.gpu_buffer_map(&b, 0), nullptr);
  ASSERT_TRUE(r.gpu_terminate(gpu, nullptr));
  EXPECT_EQ(a.renderer_data, nullptr);
  EXPECT_EQ(b.renderer_data, nullptr);
  EXPECT_EQ(b.mapped, nullptr);
  uint8_t byte = 0;
  EXPECT_FALSE(r.gpu_buffer_write(&a, 0, 1, &byte));
  EXPECT_TRUE(r.gpu_buffer_kill(&a)) << "a later kill is harmless";
}
