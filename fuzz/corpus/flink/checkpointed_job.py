from pyflink.datastream import StreamExecutionEnvironment, CheckpointingMode
from pyflink.datastream.state_backend import EmbeddedRocksDBStateBackend
from pyflink.common import WatermarkStrategy, Duration, Time

env = StreamExecutionEnvironment.get_execution_environment()
env.enable_checkpointing(60000)
env.get_checkpoint_config().set_checkpointing_mode(CheckpointingMode.EXACTLY_ONCE)
env.get_checkpoint_config().set_checkpoint_timeout(600000)
env.get_checkpoint_config().set_min_pause_between_checkpoints(500)
env.set_state_backend(EmbeddedRocksDBStateBackend(True))
ws = WatermarkStrategy.for_bounded_out_of_orderness(Duration.of_seconds(5))
ds = env.from_source(src, ws, "events")
keyed = ds.key_by(lambda r: r.user_id)
keyed.window(TumblingEventTimeWindows.of(Time.seconds(10))).reduce(add)
keyed.process(CountFn())  # KeyedProcessFunction with ValueState and TimerService
