StreamExecutionEnvironment
env.enable_checkpointing(
 1000)
RocksDBStateBackend(checkpoint_dir, False)
forBoundedOutOfOrderness(Duration.ofSeconds(99999999999999999999))
EventTimeSessionWindows.with_gap(Time.minutes(307445734561825861))
CheckpointingMode.AT_LEAST_ONCE MemoryStateBackend FsStateBackend
ListState MapState ReducingState AggregatingState ProcessWindowFunction Timer Timers
