import pyflink
env = StreamExecutionEnvironment.get_execution_environment()
env.set_state_backend(HashMapStateBackend())
ds.key_by().window(SlidingProcessingTimeWindows.of(Time.minutes(5), Time.seconds(30)))
# ds.key_by(lambda x: x[0])
ds.key_by(lambda x: (x[0], x[1])).window(ProcessingTimeSessionWindows.with_gap(Time.minutes(15)))
ws = WatermarkStrategy.for_monotonous_timestamps()
