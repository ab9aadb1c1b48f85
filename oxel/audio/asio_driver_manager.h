#pragma once

// The ASIO drivers, reached through their singleton.
class asio_driver_manager {
 public:
  asio_driver_manager() = default;
  asio_driver_manager(const asio_driver_manager&) = delete;
  asio_driver_manager& operator=(const asio_driver_manager&) = delete;
};

// The sample buffers the ASIO drivers fill, reached through their singleton.
class asio_sample_buffer_store {
 public:
  asio_sample_buffer_store() = default;
  asio_sample_buffer_store(const asio_sample_buffer_store&) = delete;
  asio_sample_buffer_store& operator=(const asio_sample_buffer_store&) = delete;
};
