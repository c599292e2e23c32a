"""Flags accounts whose card spend jumps within a few minutes (PyFlink)."""
from pyflink.common import Duration, Time, WatermarkStrategy
from pyflink.common.serialization import SimpleStringSchema
from pyflink.datastream import CheckpointingMode, StreamExecutionEnvironment
from pyflink.datastream.connectors.kafka import KafkaSource
from pyflink.datastream.functions import KeyedProcessFunction
from pyflink.datastream.state import ValueStateDescriptor
from pyflink.datastream.state_backend import EmbeddedRocksDBStateBackend
from pyflink.datastream.window import TumblingEventTimeWindows


class SpendJump(KeyedProcessFunction):
    def open(self, runtime_context):
        self.last_total = runtime_context.get_state(ValueStateDescriptor("last_total", float))

    def process_element(self, value, ctx):
        previous = self.last_total.value() or 0.0
        if value.total > 5 * previous > 0:
            yield value.account_id, value.total
        self.last_total.update(value.total)


def run():
    env = StreamExecutionEnvironment.get_execution_environment()
    env.enable_checkpointing(500, CheckpointingMode.EXACTLY_ONCE)
    env.set_state_backend(EmbeddedRocksDBStateBackend())

    source = KafkaSource.builder() \
        .set_bootstrap_servers("kafka:9092") \
        .set_topics("card-payments") \
        .set_value_only_deserializer(SimpleStringSchema()) \
        .build()
    watermarks = WatermarkStrategy.for_bounded_out_of_orderness(Duration.of_seconds(20))
    payments = env.from_source(source, watermarks, "payments").map(parse_payment)

    totals = payments.key_by(lambda p: p.account_id) \
        .window(TumblingEventTimeWindows.of(Time.minutes(5))) \
        .reduce(lambda a, b: a.merge(b))
    alerts = totals.key_by(lambda t: t.account_id).process(SpendJump())
    alerts.print()
    env.execute("fraud-alerts")


if __name__ == "__main__":
    run()
